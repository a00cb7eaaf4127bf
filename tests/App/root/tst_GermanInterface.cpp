// test-timeout: 240
// The whole application in German: the composition root is walked once in
// English and once with the German catalogue installed as the program
// installs it, through the status menu, the popover, every settings pane and
// every setup step, with no account and with two. A text that reads the
// same in both languages must be one that is never translated; a German text
// must not be cut off (nor its pane scroll sideways) at the designed window
// sizes. Pictures of every
// window in German go to the test output folder.
#include "RootHarness.h"
#include "WidgetLook.h"

#include "AppUI/Panes/AppInfo.h"
#include "AppUI/Panes/LanguageSection.h"
#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Popover/PopoverView.h"
#include "AppUI/Settings/AppLanguage.h"
#include "AppUI/Settings/SettingsPane.h"
#include "AppUI/Settings/SettingsWindow.h"
#include "AppUI/Settings/SettingsWindowController.h"
#include "AppUI/Settings/SetupWindowController.h"
#include "AppUI/Settings/SetupWizard.h"
#include "AppUI/Widgets/WrappingCheckBox.h"
#include "Platform/Gui/MenuModel.h"
#include "Platform/Sounds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include <map>
#include <set>

namespace {

// Where a text was seen, for the failure messages.
using Texts = std::map<QString, QString>;

// The data a walk shows as it is: sound names, account names and the
// providers' texts (plans, model names, status lines), and the version.
using DataTexts = std::set<QString>;

// Texts that are the same in both languages by design: product and
// provider names, short and icon labels, numbers, times, addresses and key
// names, and the language names of the language picker. A text made of
// such parts, or of data, joined by " · " is one too.
bool neverTranslatedPart(const QString &text)
{
    static const std::set<QString> fixed{
        QStringLiteral("Tallybird"), QStringLiteral("Claude"), QStringLiteral("Codex"), QStringLiteral("Claude API"),
        QStringLiteral("ChatGPT"), QStringLiteral("Claude Code"), QStringLiteral("English"), QStringLiteral("Deutsch"),
        QStringLiteral("claude-auto"), QStringLiteral("Layout"), QStringLiteral("Limit"), QStringLiteral("Limits"),
        QStringLiteral("Orange"), QStringLiteral("Pink"), QStringLiteral("Extra"), QStringLiteral("Spend"),
        QStringLiteral("Wk"), QStringLiteral("Cx Wk"), QStringLiteral("Cx 5h"), QStringLiteral("Cx $"),
        QStringLiteral("API $"), QStringLiteral("Esc")};
    if (fixed.count(text))
        return true;
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[\\d\\s%$.,:;–\\-+/()<>#~]|[A-Z]\\b|Ctrl|Alt|Shift|Super|F\\d+|\\d+[hmdK]|"
                       "Claude|Codex|ChatGPT|API|Tallybird|claude(?:-auto)?|Cx|Wk)*$|^[^\\s]+@[^\\s]+$|^https?://\\S+$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

bool neverTranslated(const QString &text, const DataTexts &data)
{
    if (data.count(text))
        return true;
    // Symbols alone (a bullet, a die).
    static const QRegularExpression noLetters(QStringLiteral("^\\P{L}*$"), QRegularExpression::UseUnicodePropertiesOption);
    if (noLetters.match(text).hasMatch())
        return true;
    static const QRegularExpression separators(QStringLiteral(" \u00B7 |, "));
    const QStringList parts = text.split(separators);
    return std::all_of(parts.begin(), parts.end(),
                       [&data](const QString &part) { return data.count(part) || neverTranslatedPart(part); });
}

void add(Texts &texts, const QString &text, const QString &where)
{
    QString plain = text;
    plain.remove(QRegularExpression(QStringLiteral("&(?=[^&])")));
    plain = plain.trimmed();
    if (!plain.isEmpty())
        texts.emplace(plain, where);
}

QString describe(const QWidget *widget)
{
    QStringList path;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            path.prepend(w->objectName());
    }
    return QString::fromLatin1(widget->metaObject()->className()) + u' ' + path.join(u'/');
}

void collect(Texts &texts, QWidget *top, const QString &where)
{
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    widgets.prepend(top);
    for (QWidget *widget : widgets) {
        if (!widget->isVisible())
            continue;
        const QString at = where + QStringLiteral(": ") + describe(widget);
        if (widget->isWindow())
            add(texts, widget->windowTitle(), at);
        add(texts, widget->toolTip(), at);
        add(texts, widget->accessibleName(), at);
        if (auto *label = qobject_cast<QLabel *>(widget))
            add(texts, label->text(), at);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            add(texts, button->text(), at);
        else if (auto *box = qobject_cast<QGroupBox *>(widget))
            add(texts, box->title(), at);
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            add(texts, edit->placeholderText(), at);
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                add(texts, combo->itemText(i), at);
        }
        if (auto *list = qobject_cast<QListWidget *>(widget)) {
            for (int i = 0; i < list->count(); ++i)
                add(texts, list->item(i)->text(), at);
        }
    }
}

void collect(Texts &texts, const Platform::MenuModel &menu, const QString &where)
{
    for (const Platform::MenuItem &item : menu.items) {
        add(texts, item.title, where);
        add(texts, item.toolTip, where);
        if (item.submenu) {
            item.submenu->rebuild();
            collect(texts, *item.submenu, where + QStringLiteral(" › ") + item.title);
        }
    }
}

// True when the widget's text needs more room than it has.
bool cutOff(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return false;
        const QRect room = label->contentsRect();
        if (label->wordWrap())
            return label->heightForWidth(label->width()) > label->height() + 1;
        if (label->textFormat() == Qt::RichText || label->textFormat() == Qt::MarkdownText)
            return label->minimumSizeHint().width() > label->width() + 1;
        return label->fontMetrics().horizontalAdvance(label->text()) > room.width() + 1;
    }
    // A check box whose title wraps is cut off only when its lines do not fit.
    if (auto *wrapping = qobject_cast<AppUI::WrappingCheckBox *>(widget))
        return !wrapping->text().isEmpty() && wrapping->heightForWidth(wrapping->width()) > wrapping->height() + 1;
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        if (button->text().isEmpty())
            return false;
        return button->sizeHint().width() > button->width() + 1;
    }
    return false;
}

void findCutOff(QStringList &failures, QWidget *top, const QString &where)
{
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        if (widget->isVisible() && cutOff(widget)) {
            QString text;
            if (auto *label = qobject_cast<QLabel *>(widget))
                text = label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                text = button->text();
            failures.append(QStringLiteral("%1: %2 “%3” is cut off (%4×%5)")
                                .arg(where, describe(widget), text)
                                .arg(widget->width())
                                .arg(widget->height()));
        }
    }
}

// The scroll areas of a pane grow to their content for the picture, so the
// whole pane shows and a cut-off text below the fold is found too.
void settle()
{
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

} // namespace

class GermanInterfaceTest : public QObject {
    Q_OBJECT
private:
    Texts m_english;
    Texts m_german;
    QStringList m_cutOff;
    DataTexts m_data;

    // What the root shows of data: the sounds of its folder, its accounts'
    // names, the providers' plans, limit names and status lines, and the
    // version line of the About pane (the same words in both languages).
    void collectData(App::CompositionRoot *root)
    {
        for (const QString &sound : Platform::Sounds(RootHarness::soundFolder()).list())
            m_data.insert(sound);
        for (const UsageEngine::Account &account : root->store()->accounts()) {
            m_data.insert(account.label);
            m_data.insert(account.displayName());
        }
        for (const UsageCore::UsageSnapshot &snapshot : root->store()->snapshots()) {
            if (snapshot.plan && snapshot.plan->displayName)
                m_data.insert(*snapshot.plan->displayName);
            for (const UsageCore::MetricReading &reading : snapshot.readings) {
                if (reading.displayName)
                    m_data.insert(*reading.displayName);
            }
        }
        for (const AppUI::Dashboard::StatusLine &line : root->popover()->popupView()->dashboard().statuses)
            m_data.insert(line.text);
        m_data.insert(QStringLiteral("Version %1").arg(AppUI::AppInfo::version()));
        m_data.insert(QStringLiteral("Version %1 (%2)").arg(AppUI::AppInfo::version(), AppUI::AppInfo::build()));
    }

    static QSettings defaults() { return QSettings(QStringLiteral("brackenfold"), QStringLiteral("Tallybird")); }

    static void reset()
    {
        QDir(RootHarness::dataFolder()).removeRecursively();
        QSettings settings = defaults();
        settings.remove(QStringLiteral("setupFinished"));
        settings.sync();
    }

    // Walks every window of a root with no account or with two, collecting
    // its texts; in German also pictures and cut-off texts.
    void walk(Texts &texts, bool german, bool withAccounts)
    {
        reset();
        const QString state = withAccounts ? QStringLiteral("accounts") : QStringLiteral("empty");
        const QString prefix = QStringLiteral("de-") + state + u'-';
        RootHarness rig;
        if (withAccounts)
            rig.seed({RootHarness::claude(), RootHarness::codex()});
        App::CompositionRoot *root = rig.build();
        if (withAccounts) {
            rig.startAndRunFirstPass();
            QTRY_VERIFY(!rig.bar.items().isEmpty());
            QTRY_VERIFY(rig.shownText().contains(u'%'));
            rig.waitIdle();
        } else {
            root->start();
        }

        // The status menu and its submenus (the menu-bar editor among them).
        root->menu()->rebuild();
        collect(texts, *root->menu(), state + QStringLiteral(" status menu"));
        if (german) {
            QMenu menu;
            Platform::fillMenu(menu, *root->menu());
            menu.adjustSize();
            WidgetLook::saveGrab(&menu, prefix + QStringLiteral("status-menu"));
            for (QAction *action : menu.actions()) {
                if (QMenu *submenu = action->menu()) {
                    submenu->adjustSize();
                    WidgetLook::saveGrab(submenu, prefix + QStringLiteral("status-menu-") + QString::number(menu.actions().indexOf(action)));
                }
            }
        }
        for (Platform::FakeStatusItem *item : rig.bar.items()) {
            add(texts, item->toolTip(), state + QStringLiteral(" status item"));
            add(texts, item->accessibilityLabel(), state + QStringLiteral(" status item"));
        }

        // The popover.
        root->popover()->show(QRect(600, 0, 40, 24));
        QTRY_VERIFY(root->popover()->isShown());
        settle();
        collectData(root);
        collect(texts, root->popover()->popupWindow(), state + QStringLiteral(" popover"));
        if (german) {
            WidgetLook::saveGrab(root->popover()->popupWindow(), prefix + QStringLiteral("popover"));
            findCutOff(m_cutOff, root->popover()->popupWindow(), state + QStringLiteral(" popover"));
        }
        root->popover()->close();

        // Every settings pane at the window's designed size.
        for (AppUI::SettingsPane pane : AppUI::SettingsPanes::allCases()) {
            root->showSettings(pane);
            AppUI::SettingsWindow *window = root->settingsWindow()->window();
            QVERIFY(window);
            QWidget *frame = window->window();
            frame->resize(AppUI::SettingsWindow::defaultWidth, AppUI::SettingsWindow::defaultHeight);
            settle();
            const QString name = AppUI::SettingsPanes::rawValue(pane);
            collect(texts, frame, state + QStringLiteral(" settings ") + name);
            if (german) {
                WidgetLook::saveGrab(frame, prefix + QStringLiteral("settings-") + name);
                findCutOff(m_cutOff, frame, state + QStringLiteral(" settings ") + name);
                if (auto *scroll = window->currentPaneWidget()->findChild<QScrollArea *>()) {
                    // A pane that scrolls sideways hides part of every row.
                    if (scroll->horizontalScrollBar()->maximum() > 0)
                        m_cutOff.append(QStringLiteral("%1 settings %2 scrolls sideways by %3 px")
                                            .arg(state, name)
                                            .arg(scroll->horizontalScrollBar()->maximum()));
                    if (QWidget *content = scroll->widget())
                        WidgetLook::saveGrab(content, prefix + QStringLiteral("settings-") + name + QStringLiteral("-whole"));
                }
                // And at the smallest size the window allows.
                frame->resize(AppUI::SettingsWindow::minimumWidth, AppUI::SettingsWindow::minimumHeight);
                settle();
                WidgetLook::saveGrab(frame, prefix + QStringLiteral("settings-") + name + QStringLiteral("-minimum"));
                findCutOff(m_cutOff, frame, state + QStringLiteral(" settings (minimum size) ") + name);
                if (auto *scroll = window->currentPaneWidget()->findChild<QScrollArea *>();
                    scroll && scroll->horizontalScrollBar()->maximum() > 0)
                    m_cutOff.append(QStringLiteral("%1 settings (minimum size) %2 scrolls sideways by %3 px")
                                        .arg(state, name)
                                        .arg(scroll->horizontalScrollBar()->maximum()));
            }
        }
        root->settingsWindow()->window()->window()->close();

        // Every step of the setup window, through its own buttons.
        root->showSetup();
        AppUI::SetupWizard *wizard = root->setupWindow()->wizard();
        QVERIFY(wizard);
        QWidget *setup = root->setupWindow()->window();
        QSet<int> seen;
        while (!seen.contains(int(wizard->step()))) {
            seen.insert(int(wizard->step()));
            settle();
            const QString name = QStringLiteral("setup-step%1").arg(int(wizard->step()) + 1);
            collect(texts, setup, state + u' ' + name);
            if (german) {
                WidgetLook::saveGrab(setup, prefix + name);
                findCutOff(m_cutOff, setup, state + u' ' + name);
            }
            if (wizard->step() == AppUI::SetupStep::finish)
                break;
            auto *next = wizard->findChild<QPushButton *>(QStringLiteral("setupPrimaryButton"));
            QVERIFY(next && next->isEnabled());
            next->click();
        }
        QVERIFY(seen.contains(int(AppUI::SetupStep::finish)));
        setup->close();
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
    }

private Q_SLOTS:
    void walkInEnglish()
    {
        QCOMPARE(AppUI::AppLanguage::launchedLanguage(), QStringLiteral("en"));
        walk(m_english, false, false);
        walk(m_english, false, true);
        // Sanity: the walk sees the texts it is meant to compare.
        QVERIFY(m_english.count(QStringLiteral("Refresh Now")));
        QVERIFY(m_english.count(QStringLiteral("General")));
        QVERIFY(m_english.count(QStringLiteral("Welcome to Tallybird")));
    }

    void walkInGerman()
    {
        // As the program starts: the override chooses German before any window.
        QSettings settings = defaults();
        settings.setValue(QStringLiteral("language"), QStringLiteral("de"));
        settings.sync();
        AppUI::LanguageSection::resetLaunchedChoice();
        QCOMPARE(AppUI::AppLanguage::shippedCodes(), QStringList{QStringLiteral("de")});
        QCOMPARE(AppUI::AppLanguage::installTranslations(*qApp, settings), QStringLiteral("de"));
        // Qt's own texts come along: the menu shortcut reads "Strg+R".
        QCOMPARE(QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText), QStringLiteral("Strg+R"));

        walk(m_german, true, false);
        walk(m_german, true, true);
        QVERIFY(m_german.count(QStringLiteral("Jetzt aktualisieren")));
        QVERIFY(m_german.count(QStringLiteral("Allgemein")));
        QVERIFY(m_german.count(QStringLiteral("Willkommen bei Tallybird")));

        QStringList english;
        for (const auto &[text, where] : m_german) {
            if (m_english.count(text) && !neverTranslated(text, m_data))
                english.append(QStringLiteral("“%1” (%2)").arg(text, where));
        }
        for (const QString &line : std::as_const(english))
            qWarning().noquote() << QStringLiteral("English in German:") << line;
        for (const QString &line : std::as_const(m_cutOff))
            qWarning().noquote() << line;
        QCOMPARE(english.size(), 0);
        QCOMPARE(m_cutOff.size(), 0);
    }

    // The Language section in German: English and Deutsch by their own names,
    // the system entry naming the language of this run, and a pick that asks
    // to restart.
    void languageSectionAndRestartInGerman()
    {
        auto store = std::make_shared<QSettings>(QStringLiteral("brackenfold"), QStringLiteral("Tallybird"));
        store->setValue(QStringLiteral("language"), QStringLiteral("de"));
        int relaunches = 0;
        AppUI::LanguageSection section(AppUI::AppLanguage(store), [&relaunches] { ++relaunches; });
        section.resize(AppUI::SettingsWindow::defaultWidth - AppUI::SettingsWindow::sidebarIdealWidth, 160);
        section.show();
        auto *picker = section.findChild<QComboBox *>(QStringLiteral("languagePicker"));
        QVERIFY(picker);
        QStringList names;
        for (int i = 0; i < picker->count(); ++i)
            names.append(picker->itemText(i));
        QCOMPARE(names, (QStringList{QStringLiteral("System (Deutsch)"), QStringLiteral("English"),
                                     QStringLiteral("Deutsch")}));
        QCOMPARE(picker->currentData().toString(), QStringLiteral("de"));
        QVERIFY(!section.showsRestartPrompt());

        Q_EMIT picker->activated(picker->findData(QStringLiteral("en")));
        QCOMPARE(store->value(QStringLiteral("language")).toString(), QStringLiteral("en"));
        QVERIFY(section.showsRestartPrompt());
        auto *prompt = section.findChild<QWidget *>(QStringLiteral("restartPrompt"));
        QVERIFY(prompt && prompt->isVisible());
        QList<QLabel *> labels = prompt->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
            return label->text() == QStringLiteral("Tallybird muss neu starten, um die Sprache zu wechseln.");
        }));
        auto *restart = section.findChild<QPushButton *>(QStringLiteral("restartButton"));
        QCOMPARE(restart->text(), QStringLiteral("Jetzt neu starten"));
        WidgetLook::saveGrab(&section, QStringLiteral("de-language-section"));
        QStringList cut;
        findCutOff(cut, &section, QStringLiteral("language section"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QTest::mouseClick(restart, Qt::LeftButton);
        QCOMPARE(relaunches, 1);
    }
};

QTEST_MAIN(GermanInterfaceTest)
#include "tst_GermanInterface.moc"
