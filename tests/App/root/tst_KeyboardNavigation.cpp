// test-env: x11 dbus
// test-timeout: 240
// The application by keyboard alone, with real key presses on the shown
// windows: Tab reaches every control of the popover, each with a visible
// focus ring, in reading order; Left and Right go from account to account;
// Ctrl+, opens the settings. In the settings window Tab goes through each
// pane's controls in reading order with no stop that shows nothing, and
// Ctrl+W closes it; in the setup wizard Tab follows the sign-in step as it
// reads, and Return walks it from the welcome to the end, every step's
// stops visible and in reading order, the step dots never one of them.
#include "RootHarness.h"
#include "WidgetLook.h"

#include "AppUI/Popover/AccountTab.h"
#include "AppUI/Popover/AccountTabs.h"
#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Popover/PopoverView.h"
#include "AppUI/Settings/SettingsPane.h"
#include "AppUI/Settings/SettingsWindow.h"
#include "AppUI/Settings/SettingsWindowController.h"
#include "AppUI/Settings/SetupWindowController.h"
#include "AppUI/Settings/SetupWizard.h"
#include "AppUI/Settings/StepDot.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

QString describe(const QWidget *widget)
{
    QString text;
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    return QStringLiteral("%1 %2 “%3”")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text);
}

// Where a reader meets a control: lines from the top, within a line from
// the left. Two controls share a line when the middle of each lies within
// the other's height.
bool readsBefore(const QRect &a, const QRect &b)
{
    const bool sameLine = a.top() <= b.center().y() && b.center().y() <= a.bottom() && b.top() <= a.center().y()
                          && a.center().y() <= b.bottom();
    return sameLine ? a.left() < b.left() : a.center().y() < b.center().y();
}

// A stop the user can see: a control that shows that it has the focus.
bool showsFocus(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->textInteractionFlags() & Qt::TextSelectableByKeyboard;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QAbstractItemView *>(widget);
}

// The widget a key press goes to in this window.
QWidget *keyTarget(QWidget *window)
{
    QWidget *focused = QApplication::focusWidget();
    return focused && focused->window() == window ? focused : window;
}

void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(keyTarget(window), key, modifiers);
    QCoreApplication::processEvents();
}

// The rectangle of a widget in `frame`'s coordinates.
QRect placeIn(const QWidget *widget, const QWidget *frame)
{
    return QRect(widget->mapTo(frame, QPoint(0, 0)), widget->size());
}

// Fails when a later stop reads before an earlier one.
QString readingOrderFault(const QList<QWidget *> &stops, const QWidget *frame)
{
    for (qsizetype i = 0; i < stops.size(); ++i) {
        for (qsizetype j = i + 1; j < stops.size(); ++j) {
            if (readsBefore(placeIn(stops[j], frame), placeIn(stops[i], frame))) {
                return QStringLiteral("%1 (at %2,%3) comes by Tab after %4 (at %5,%6) but reads before it")
                    .arg(describe(stops[j]))
                    .arg(placeIn(stops[j], frame).x())
                    .arg(placeIn(stops[j], frame).y())
                    .arg(describe(stops[i]))
                    .arg(placeIn(stops[i], frame).x())
                    .arg(placeIn(stops[i], frame).y());
            }
        }
    }
    return {};
}

// The focus stops of one round of Tab in `window`, starting after the
// current focus; empty with a failure recorded when a stop leaves `within`
// or shows nothing.
QList<QWidget *> tabRound(QWidget *window, const QWidget *within)
{
    QList<QWidget *> stops;
    for (int i = 0; i < 20; ++i) {
        press(window, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || !within->isAncestorOf(now)) {
            QTest::qFail(qPrintable(QStringLiteral("Tab left the window's content for %1")
                                        .arg(now ? describe(now) : QStringLiteral("nothing"))),
                         __FILE__, __LINE__);
            return {};
        }
        if (!stops.isEmpty() && now == stops.first())
            break;
        if (!showsFocus(now)) {
            QTest::qFail(qPrintable(QStringLiteral("a stop that shows nothing: %1").arg(describe(now))), __FILE__,
                         __LINE__);
            return {};
        }
        stops.append(now);
    }
    return stops;
}

UsageEngine::Account account(UsageCore::ProviderID provider, int n, const QString &label)
{
    return RootHarness::account(provider, QStringLiteral("6f1c2a3b-0000-4000-8000-00000000000%1").arg(n), label);
}

// The setup window of an application with one account, shown and active.
struct SetupOnScreen {
    RootHarness rig;
    AppUI::SetupWizard *wizard = nullptr;
    QWidget *window = nullptr;

    bool show()
    {
        rig.seed({account(UsageCore::ProviderID::claude, 1, QStringLiteral("ada@example.com"))});
        App::CompositionRoot *root = rig.build();
        root->start();
        root->showSetup();
        wizard = root->setupWindow()->wizard();
        window = root->setupWindow()->window();
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        QApplication::setActiveWindow(window);
        return true;
    }
};

} // namespace

class KeyboardNavigationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QDir(RootHarness::dataFolder()).removeRecursively(); }
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
    }

    void popoverByKeyboard()
    {
        RootHarness rig;
        rig.seed({account(UsageCore::ProviderID::claude, 1, QStringLiteral("ada@example.com")),
                  account(UsageCore::ProviderID::codex, 2, QStringLiteral("grace@example.com")),
                  account(UsageCore::ProviderID::claude, 3, QStringLiteral("edsger@example.com"))});
        App::CompositionRoot *root = rig.build();
        rig.startAndRunFirstPass();
        QTRY_VERIFY(!rig.bar.items().isEmpty());
        rig.waitIdle();

        AppUI::PopoverController *popover = root->popover();
        popover->show(QRect(600, 0, 40, 24));
        QTRY_VERIFY(popover->isShown());
        QWidget *window = popover->popupWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        AppUI::PopoverView *view = popover->popupView();
        QTRY_COMPARE(view->dashboard().accounts.size(), 3);
        QTRY_COMPARE(view->dashboard().statuses.size(), 2);
        QTest::qWait(100);

        // Every control on show: the header's buttons, the tabs, the status
        // lines (the strip's scroll arrows are hidden: the tabs fit).
        QList<QWidget *> controls;
        for (QAbstractButton *button : view->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                controls.append(button);
        }
        QCOMPARE(controls.size(), 3 + 3 + 2);

        // Tab from nothing focused: each control once, in reading order.
        QList<QWidget *> stops;
        QHash<QWidget *, QImage> focused;
        for (int i = 0; i < controls.size() + 1; ++i) {
            press(window, Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            QVERIFY2(now && view->isAncestorOf(now), qPrintable(QStringLiteral("Tab %1 left the popover").arg(i)));
            if (!stops.isEmpty() && now == stops.first())
                break;
            QVERIFY2(!stops.contains(now), qPrintable(describe(now) + QStringLiteral(" came twice")));
            stops.append(now);
            focused.insert(now, now->grab().toImage());
            if (i == 3)
                WidgetLook::saveGrab(window, QStringLiteral("keyboard-popover-focus-tab"));
        }
        QCOMPARE(QSet<QWidget *>(stops.begin(), stops.end()), QSet<QWidget *>(controls.begin(), controls.end()));
        const QString fault = readingOrderFault(stops, view);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(stops.first()->objectName(), QStringLiteral("refreshButton"));
        // Back again with Shift+Tab.
        press(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), stops.last());

        // Each has a ring of its own while it has the focus.
        QApplication::focusWidget()->clearFocus();
        QCoreApplication::processEvents();
        for (QWidget *stop : std::as_const(stops)) {
            QVERIFY2(stop->grab().toImage() != focused.value(stop),
                     qPrintable(describe(stop) + QStringLiteral(" looks the same with and without the focus")));
        }

        // Left and Right, on a tab: the next account is shown and its tab
        // takes the focus; past the last nothing moves.
        AppUI::AccountTabs *tabs = view->findChild<AppUI::AccountTabs *>(QStringLiteral("accountTabs"));
        QVERIFY(tabs);
        const QList<AppUI::AccountTab *> strip = tabs->tabs();
        strip.first()->setFocus(Qt::TabFocusReason);
        const auto shownId = [&] { return root->popoverModel()->shownSection(view->dashboard().accounts)->id; };
        QCOMPARE(shownId(), view->dashboard().accounts.at(0).id);
        press(window, Qt::Key_Right);
        QCOMPARE(shownId(), view->dashboard().accounts.at(1).id);
        QCOMPARE(QApplication::focusWidget(), strip.at(1));
        QVERIFY(strip.at(1)->isSelected());
        press(window, Qt::Key_Right);
        press(window, Qt::Key_Right);
        QCOMPARE(shownId(), view->dashboard().accounts.at(2).id);
        QCOMPARE(QApplication::focusWidget(), strip.at(2));
        press(window, Qt::Key_Left);
        QCOMPARE(shownId(), view->dashboard().accounts.at(1).id);
        // Elsewhere in the popover the arrows switch accounts too.
        view->findChild<QWidget *>(QStringLiteral("refreshButton"))->setFocus(Qt::TabFocusReason);
        press(window, Qt::Key_Left);
        QCOMPARE(shownId(), view->dashboard().accounts.at(0).id);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("refreshButton"));

        // Ctrl+, opens the settings and closes the popover.
        press(window, Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(root->settingsWindow()->window() && root->settingsWindow()->window()->isVisible());
        QTRY_VERIFY(!popover->isShown());
    }

    void settingsPanesByKeyboard_data()
    {
        QTest::addColumn<int>("paneNumber");
        for (AppUI::SettingsPane pane : AppUI::SettingsPanes::allCases())
            QTest::newRow(qPrintable(AppUI::SettingsPanes::rawValue(pane))) << int(pane);
    }
    void settingsPanesByKeyboard()
    {
        QFETCH(int, paneNumber);
        const auto pane = AppUI::SettingsPane(paneNumber);
        RootHarness rig;
        rig.seed({account(UsageCore::ProviderID::claude, 1, QStringLiteral("ada@example.com")),
                  account(UsageCore::ProviderID::codex, 2, QStringLiteral("grace@example.com"))});
        App::CompositionRoot *root = rig.build();
        rig.startAndRunFirstPass();
        QTRY_VERIFY(!rig.bar.items().isEmpty());
        rig.waitIdle();

        root->showSettings(pane);
        AppUI::SettingsWindow *window = root->settingsWindow()->window();
        QVERIFY(window);
        window->resize(AppUI::SettingsWindow::defaultWidth, AppUI::SettingsWindow::defaultHeight);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
        QTest::qWait(150);
        QWidget *paneWidget = window->currentPaneWidget();
        QVERIFY(paneWidget);

        // From the sidebar round the window back to it.
        window->sidebar()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> stops;
        for (int i = 0; i < 200; ++i) {
            press(window, Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            QVERIFY(now);
            if (now == window->sidebar())
                break;
            QVERIFY2(paneWidget->isAncestorOf(now), qPrintable(describe(now) + QStringLiteral(" is outside the pane")));
            // A time field takes Tab from its hours to its minutes first.
            if (!stops.isEmpty() && now == stops.last() && qobject_cast<QAbstractSpinBox *>(now))
                continue;
            QVERIFY2(!stops.contains(now), qPrintable(describe(now) + QStringLiteral(" came twice")));
            QVERIFY2(now->isVisible() && showsFocus(now),
                     qPrintable(QStringLiteral("stop %1 shows no focus: %2").arg(i).arg(describe(now))));
            stops.append(now);
        }
        QCOMPARE(QApplication::focusWidget(), window->sidebar());
        QVERIFY2(!stops.isEmpty(), "no control of the pane is reached by Tab");
        const QString fault = readingOrderFault(stops, paneWidget);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (pane == AppUI::SettingsPane::notifications)
            WidgetLook::saveGrab(window, QStringLiteral("keyboard-settings-notifications"));

        // Ctrl+W, wherever the focus is, closes the window.
        press(window, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!window->isVisible());
    }

    // "Split into Separate Items" by Space: the button goes, and the focus
    // lands on its item's first control, not on the red "Remove".
    void splitLeavesTheFocusOffRemove()
    {
        RootHarness rig;
        rig.seed({account(UsageCore::ProviderID::claude, 1, QStringLiteral("ada@example.com"))});
        App::CompositionRoot *root = rig.build();
        rig.startAndRunFirstPass();
        QTRY_VERIFY(!rig.bar.items().isEmpty());
        QVERIFY(root->layout().items.size() == 1 && root->layout().items.first().refs.size() >= 2);
        root->showSettings(AppUI::SettingsPane::menuBar);
        AppUI::SettingsWindow *window = root->settingsWindow()->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
        QWidget *section = window->currentPaneWidget()->findChild<QWidget *>(QStringLiteral("menuBarItemSection"));
        QVERIFY(section);
        auto *split = section->findChild<QPushButton *>(QStringLiteral("splitButton"));
        QVERIFY(split && split->isVisible());
        split->setFocus(Qt::TabFocusReason);
        press(window, Qt::Key_Space);
        QTRY_VERIFY(root->layout().items.size() >= 2);
        QTRY_VERIFY(!split->isVisible());
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY2(focused->objectName() != QStringLiteral("removeButton"), qPrintable(describe(focused)));
        QCOMPARE(focused->objectName(), QStringLiteral("stylePicker"));
        QVERIFY(section->isAncestorOf(focused));
    }

    void setupSignInStepByKeyboard()
    {
        SetupOnScreen setup;
        QVERIFY(setup.show());
        AppUI::SetupWizard *wizard = setup.wizard;
        QWidget *window = setup.window;
        wizard->findChild<QPushButton *>(QStringLiteral("setupPrimaryButton"))->click();
        QCOMPARE(wizard->step(), AppUI::SetupStep::signIn);
        QTest::qWait(100);

        const QList<QWidget *> stops = tabRound(window, wizard);
        if (QTest::currentTestFailed())
            return;
        QStringList names;
        for (QWidget *stop : std::as_const(stops))
            names.append(stop->objectName());
        // The two providers' buttons, top to bottom, then Back and Continue.
        QCOMPARE(names, (QStringList{QStringLiteral("signInButton"), QStringLiteral("signInButton"),
                                     QStringLiteral("setupBackButton"), QStringLiteral("setupPrimaryButton")}));
        const QString fault = readingOrderFault(stops, wizard);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void setupWalkedByKeyboard()
    {
        SetupOnScreen setup;
        QVERIFY(setup.show());
        AppUI::SetupWizard *wizard = setup.wizard;
        QWidget *window = setup.window;
        QTest::qWait(100);

        const QList<AppUI::SetupStep> walk{AppUI::SetupStep::welcome, AppUI::SetupStep::signIn,
                                           AppUI::SetupStep::menuBar, AppUI::SetupStep::finish};
        for (const AppUI::SetupStep step : walk) {
            QCOMPARE(wizard->step(), step);
            QList<QWidget *> stops = tabRound(window, wizard);
            if (QTest::currentTestFailed())
                return;
            // Tab goes round: read the round from its first stop on the page.
            const auto first = std::min_element(stops.begin(), stops.end(), [&](QWidget *a, QWidget *b) {
                return readsBefore(placeIn(a, wizard), placeIn(b, wizard));
            });
            std::rotate(stops.begin(), first, stops.end());
            QVERIFY2(!stops.isEmpty(), qPrintable(QStringLiteral("step %1 has no stop").arg(int(step))));
            for (QWidget *stop : stops) {
                QVERIFY2(!qobject_cast<AppUI::StepDot *>(stop)
                             && !stop->parentWidget()->objectName().startsWith(QStringLiteral("setupStepDots")),
                         qPrintable(describe(stop)));
            }
            const QString fault = readingOrderFault(stops, wizard);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(int(step)).arg(fault)));
            // Return moves on wherever the focus is; on the last step it
            // closes the window.
            press(window, Qt::Key_Return);
        }
        QTRY_VERIFY(!window->isVisible());
    }
};

QTEST_MAIN(KeyboardNavigationTest)
#include "tst_KeyboardNavigation.moc"
