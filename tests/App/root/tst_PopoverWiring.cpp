// test-libs: Shortcuts
// test-timeout: 120
// The popover inside the whole application: the status item's primary click
// opens and closes it, its buttons reach the engine, the sign-in and the
// status menu, the settings set its clock style and layout, the detached
// window is fronted by the item, and the popover hot key toggles it.
#include "RootHarness.h"
#include "flows/SignInCoordinator.h"

#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Popover/PopoverView.h"
#include "Platform/FakeNotifications.h"
#include "Platform/Gui/FakeGlobalHotKeys.h"
#include "Shortcuts/KeyCodes.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QGuiApplication>

using Endpoint = FakeProvider::Endpoint;

// Runs the whole application against the harness's fakes and checks what a user sees of the
// popover. A test builds its own RootHarness, finds the status item in the fake bar, clicks it and
// then finds the popover's buttons by object name. Effects are read back from the popover, from
// the root, or from the number of requests that reached the fake provider. Request counts only
// mean something once the engine is idle, which is why the shared start helper ends by waiting for
// that. The data folder is emptied before every test, and widgets still open are hidden after it,
// so no test starts with another's state.
class PopoverWiringTest : public QObject {
    Q_OBJECT
private:
    // Asks the bar afresh on each call, so it has to run after the root has put its items there.
    // Gives null when the bar is empty; the caller does not own the item.
    static Platform::FakeStatusItem *firstItem(RootHarness &rig)
    {
        const auto items = rig.bar.items();
        return items.isEmpty() ? nullptr : items.first();
    }
    // Searches the popup's whole widget tree by object name and gives null when nothing matches.
    // The names passed here must stay equal to those the view sets.
    static QAbstractButton *button(AppUI::PopoverController *popover, const char *name)
    {
        return popover->popupView()->findChild<QAbstractButton *>(QLatin1String(name));
    }
    // A seeded Claude account, started, its first pass drawn and the engine idle.
    static void startWithAccount(RootHarness &rig)
    {
        rig.seed({RootHarness::claude()});
        rig.build();
        rig.startAndRunFirstPass();
        // The figure appears in the bar only after the usage answer has been fetched, stored and
        // drawn, so this waits for the whole path and not just for the request. The text shown so
        // far is printed if it never comes.
        QTRY_VERIFY2(rig.shownText().contains(QLatin1String("42%")), qPrintable(rig.shownText()));
        // A pass still running would add requests later and upset the tests that count them.
        rig.waitIdle();
    }

private Q_SLOTS:
    // Settings and accounts saved by one test would otherwise be read by the next root. Qt Test
    // calls this before each data row too.
    void init() { QDir(RootHarness::dataFolder()).removeRecursively(); }
    void cleanup()
    {
        // Qt Test calls this even after a failed check, when a popup may still be open. A popup
        // left showing would be what QApplication::activePopupWidget() returns in the next test.
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
    }

    void primaryClickOpensTheAccountAndASecondClickCloses()
    {
        RootHarness rig;
        startWithAccount(rig);
        auto *popover = rig.root->popover();
        Platform::FakeStatusItem *item = firstItem(rig);
        QVERIFY(item != nullptr);
        // Set before the click, because the popover takes its anchor from the item when it opens.
        item->setAnchor(QRect(600, 0, 40, 24));
        QVERIFY(!popover->isShown());

        item->click();
        QVERIFY(popover->isShown());
        // The root's answer also covers the detached window, unlike a look at the popup alone;
        // detachedWindowStaysAndTheItemFrontsIt relies on that.
        QVERIFY(rig.root->isPopoverShown());
        QCOMPARE(popover->lastAnchor(), std::optional<QRect>(QRect(600, 0, 40, 24)));
        const QString section = QStringLiteral("accountSection_") + RootHarness::claude().id.rawValue;
        // The account's section is looked for until it appears, since the content need not be
        // complete when the click returns.
        QTRY_VERIFY(popover->popupView()->findChild<QWidget *>(section) != nullptr);
        // The status menu did not open instead.
        QVERIFY(QApplication::activePopupWidget() == popover->popupWindow());

        item->click();
        QVERIFY(!popover->isShown());
        QVERIFY(!rig.root->isPopoverShown());
    }

    void refreshButtonRunsOneManualPass()
    {
        RootHarness rig;
        startWithAccount(rig);
        // The baseline: one account and one pass make one usage request.
        QCOMPARE(rig.usageRequests(), 1);
        firstItem(rig)->click();
        QAbstractButton *refresh = button(rig.root->popover(), "refreshButton");
        QVERIFY(refresh != nullptr);
        refresh->click();
        // This stops waiting the moment the count reaches 2, so it cannot notice a third request
        // by itself.
        QTRY_COMPARE(rig.usageRequests(), 2);
        rig.waitIdle();
        // Time for a surplus pass to show up; with the engine idle and 100 ms gone, a count still
        // at 2 means the click ran one pass.
        QTest::qWait(100);
        QCOMPARE(rig.usageRequests(), 2);
    }

    void openingAsksForTheStatusPagesWhenDue()
    {
        RootHarness rig;
        startWithAccount(rig);
        // The first fetch belongs to the start, before any click, and sets the time from which the
        // five minutes run.
        QTRY_COMPARE(rig.provider.requests(Endpoint::claudeStatus).size(), 1);
        auto *item = firstItem(rig);
        // Within five minutes of the last fetch the page is not asked again.
        item->click();
        // Closes the popover again, so that the later click is an opening and not a closing.
        item->click();
        QTest::qWait(100);
        QCOMPARE(rig.provider.requests(Endpoint::claudeStatus).size(), 1);
        // Five minutes are 300 s, so 301 is just past the limit. The harness's clock is moved, so
        // the test does not really wait.
        rig.clock->advance(301);
        item->click();
        QTRY_COMPARE(rig.provider.requests(Endpoint::claudeStatus).size(), 2);
        // Only a Claude account is seeded, so the other provider's status page is left alone even
        // when a fetch is due.
        QCOMPARE(rig.provider.requests(Endpoint::openAIStatus).size(), 0);
    }

    void popoverReadsTheEngineAndTheSettings()
    {
        RootHarness rig;
        startWithAccount(rig);
        auto *model = rig.root->popoverModel();
        QCOMPARE(model->clockStyle(), rig.root->settings().clockStyle);
        QCOMPARE(model->layout(), rig.root->settings().popoverLayout);
        // The next pass is due within the refresh interval.
        const auto next = model->nextRefresh();
        QVERIFY(next.has_value());
        // The value is in seconds from now: above 0 because the pass is still ahead, and at most
        // 300, one refresh interval.
        QVERIFY(*next > 0 && *next <= 300);
        const auto primary = model->primarySource(UsageCore::ProviderID::claude);
        QVERIFY(primary.has_value());
        QCOMPARE(model->sourceName(UsageCore::ProviderID::claude, primary->id), std::optional<QString>(primary->name));
        // An unknown source gives no name at all, not an empty string or the raw id.
        QCOMPARE(model->sourceName(UsageCore::ProviderID::claude, UsageCore::SourceID(QStringLiteral("nope"))),
                 std::optional<QString>());
        // No Codex account is seeded, so a primary source does not depend on having an account;
        // the console provider has none.
        QVERIFY(model->primarySource(UsageCore::ProviderID::codex).has_value());
        QVERIFY(!model->primarySource(UsageCore::ProviderID::console).has_value());

        auto settings = rig.root->settings();
        settings.clockStyle = UsageCore::ClockStyle::twentyFourHour;
        settings.popoverLayout = UsageEngine::PopoverLayout::list;
        // The settings are copied, changed and applied as a whole. The checks after it do not
        // wait, so the model must give the new values as soon as this returns.
        rig.root->applySettings(settings);
        QCOMPARE(model->clockStyle(), UsageCore::ClockStyle::twentyFourHour);
        QCOMPARE(model->layout(), UsageEngine::PopoverLayout::list);
    }

    void signInButtonClosesThePopoverAndStartsOneSignIn()
    {
        RootHarness rig;
        // Nothing is seeded, so the popover has no account to show and offers the sign-in buttons
        // instead.
        auto *root = rig.build();
        root->start();
        auto *item = firstItem(rig);
        QVERIFY(item != nullptr); // the logo item
        item->click();
        auto *popover = root->popover();
        QVERIFY(popover->isShown());
        QAbstractButton *claude = button(popover, "signInClaudeButton");
        QVERIFY(claude != nullptr);
        QTRY_VERIFY(claude->isVisible());
        claude->click();
        QVERIFY(!popover->isShown());
        // Checked without waiting: the click must have both closed the popover and begun the
        // sign-in by the time it returns.
        QVERIFY(root->signIn()->isSigningIn());
        QCOMPARE(root->signIn()->signingInProvider(), std::optional(UsageCore::ProviderID(UsageCore::ProviderID::claude)));

        // While it runs, the button only closes the popover.
        item->click();
        QVERIFY(popover->isShown());
        // The other provider's button is used on purpose: had it started a sign-in, the provider
        // compared below would have changed.
        button(popover, "signInChatGPTButton")->click();
        QVERIFY(!popover->isShown());
        QCOMPARE(root->signIn()->signingInProvider(), std::optional(UsageCore::ProviderID(UsageCore::ProviderID::claude)));
        root->signIn()->cancel();
        // Cancelling ends the sign-in some time later, so the test waits for it before the rig is
        // destroyed.
        QTRY_VERIFY(!root->signIn()->isSigningIn());
    }

    void menuButtonClosesThePopoverAndShowsTheStatusMenu()
    {
        RootHarness rig;
        startWithAccount(rig);
        auto *popover = rig.root->popover();
        firstItem(rig)->click();
        QAbstractButton *menuButton = button(popover, "menuButton");
        QVERIFY(menuButton != nullptr);
        menuButton->click();
        QVERIFY(!popover->isShown());
        QMenu *menu = nullptr;
        // The popover is a popup as well, but the cast gives null for it, so the wait ends only
        // when a real menu is the active popup.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr);
        QStringList titles;
        for (QAction *action : menu->actions())
            titles.append(action->text());
        QVERIFY2(titles.contains(QStringLiteral("Refresh Now")), qPrintable(titles.join(QLatin1Char('|'))));
        QVERIFY2(titles.contains(QStringLiteral("Quit Tallybird")), qPrintable(titles.join(QLatin1Char('|'))));

        // Its items act: "Refresh Now" runs a manual pass.
        for (QAction *action : menu->actions()) {
            if (action->text() == QStringLiteral("Refresh Now"))
                action->trigger();
        }
        // One request from the first pass plus one from the triggered action.
        QTRY_COMPARE(rig.usageRequests(), 2);
        menu->hide();
    }

    void theMenuButtonsMenuStaysTheSameSize()
    {
        // The whole status menu (the menu-bar editor and its colour samples
        // included), shown from the popover's button again and again.
        RootHarness rig;
        rig.seed({RootHarness::claude(), RootHarness::codex()});
        rig.build();
        rig.startAndRunFirstPass();
        rig.waitIdle();
        auto *popover = rig.root->popover();
        // One full round: open the popover, press its menu button, wait for the menu, hide it and
        // clear up.
        auto showMenu = [&] {
            firstItem(rig)->click();
            button(popover, "menuButton")->click();
            QMenu *menu = nullptr;
            QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr);
            menu->hide();
            // Objects given to deleteLater() go only when their deferred-delete event is
            // delivered. Sending those events now keeps items that are already discarded out of
            // the counts.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // The first showing fills the menu, so the counts below start from a complete one.
        showMenu();
        // The menu may be a child of the root or a window without such a parent, so both places
        // are searched.
        auto *menu = rig.root->findChild<QMenu *>(QStringLiteral("popoverStatusMenu"));
        if (!menu) {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QLatin1String("popoverStatusMenu"))
                    menu = qobject_cast<QMenu *>(widget);
            }
        }
        QVERIFY(menu);
        const qsizetype menus = menu->findChildren<QMenu *>().size();
        const qsizetype actions = menu->findChildren<QAction *>().size();
        // Guards the comparison itself: an almost empty menu would keep its size without proving
        // anything.
        QVERIFY(menus >= 3);
        for (int i = 0; i < 100; ++i) {
            showMenu();
            // A failed check inside the lambda returns from the lambda only, so the loop has to
            // stop by itself.
            if (QTest::currentTestFailed())
                return;
        }
        // Both searches go through all submenus. A single action left behind per showing would
        // make the second count 100 too high.
        QCOMPARE(menu->findChildren<QMenu *>().size(), menus);
        QCOMPARE(menu->findChildren<QAction *>().size(), actions);
    }

    void windowsFromTheStatusMenuCloseThePopoverFirst_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("settings") << QStringLiteral("Settings…");
        QTest::newRow("history") << QStringLiteral("History…");
        QTest::newRow("about") << QStringLiteral("About Tallybird");
    }
    void windowsFromTheStatusMenuCloseThePopoverFirst()
    {
        QFETCH(QString, title);
        RootHarness rig;
        startWithAccount(rig);
        firstItem(rig)->click();
        QVERIFY(rig.root->isPopoverShown());
        // Fills the menu's items for the present state, so that the entry can be looked up and its
        // action called without showing a menu.
        rig.root->menu()->rebuild();
        const Platform::MenuItem *item = rig.root->menu()->find(title);
        QVERIFY(item && item->action);
        item->action();
        QVERIFY(!rig.root->isPopoverShown());
    }

    void detachedWindowStaysAndTheItemFrontsIt()
    {
        RootHarness rig;
        startWithAccount(rig);
        auto *popover = rig.root->popover();
        auto *item = firstItem(rig);
        item->click();
        QAbstractButton *pin = button(popover, "detachButton");
        QVERIFY(pin != nullptr);
        pin->click();
        QWidget *window = popover->detachedWindow();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QVERIFY(!popover->popupWindow()->isVisible());
        // Detaching moves the popover from one window to another: the popup is hidden, and the
        // model is told so that the content can follow.
        QVERIFY(rig.root->popoverModel()->isDetached());

        // A click on the item fronts the window; the popover stays closed.
        item->click();
        QVERIFY(window->isVisible());
        QVERIFY(!popover->popupWindow()->isVisible());
        // Still true with the popup hidden, because the detached window counts as the popover
        // being shown.
        QVERIFY(rig.root->isPopoverShown());

        window->close();
        // Closing the window ends the detached state, which is what lets the next click open the
        // popup again.
        QVERIFY(!rig.root->popoverModel()->isDetached());
        QVERIFY(!rig.root->isPopoverShown());
        item->click();
        QVERIFY(popover->popupWindow()->isVisible());
    }

    void notificationClickOpensThePopoverOnlyWhenClosed()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        rig.buildWithFakes();
        Platform::FakeNotifications *notifications = rig.notifications;
        QVERIFY(notifications != nullptr);
        rig.root->start();
        auto *popover = rig.root->popover();
        firstItem(rig)->setAnchor(QRect(500, 0, 30, 24));

        notifications->click(QStringLiteral("6f1c2a3b-0000-4000-8000-000000000001|claude.session|90"));
        QTRY_VERIFY(popover->isShown());
        QCOMPARE(popover->lastAnchor(), std::optional<QRect>(QRect(500, 0, 30, 24)));
        // A second click while it is open leaves it open.
        notifications->click(QStringLiteral("test"));
        // Shows that nothing happens, so there is no condition to wait for, only a short time to
        // let pass.
        QTest::qWait(50);
        QVERIFY(popover->isShown());

        // Closed by a click outside it, then at once a notification click:
        // that is no click on the item, so the popover opens again.
        popover->popupWindow()->hide();
        QVERIFY(!popover->isShown());
        notifications->click(QStringLiteral("6f1c2a3b-0000-4000-8000-000000000001|claude.session|90"));
        QTRY_VERIFY(popover->isShown());
    }

    // "Show Usage" from a panel's menu (the host opened the menu itself and
    // never said where the item is): the popover at the primary screen's
    // top-right corner, not the detached window and not where another item
    // opened it last; under the item once the item was clicked.
    void showUsageFromThePanelMenuOpensThePopoverAtTheTopRight()
    {
        RootHarness rig;
        startWithAccount(rig);
        auto *popover = rig.root->popover();
        Platform::FakeStatusItem *item = firstItem(rig);
        // The case depends on the item having no anchor, as no click or host has given it one.
        QVERIFY(item && !item->anchor());
        // Opened elsewhere before (another item, a hot key), then closed.
        popover->show(QRect(150, 0, 30, 24));
        popover->close();

        // The host's request is a signal of its own and not a click, so it shows the popover and
        // does not toggle it.
        Q_EMIT item->showRequested();
        QVERIFY(popover->isShown());
        QCOMPARE(popover->detachedWindow(), nullptr);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect shown = popover->popupWindow()->geometry();
        // Both right() values are the last pixel column, so they compare directly: with 1919
        // available, 1917 to 1921 passes. The top may lie up to 30 pixels below the upper edge.
        QVERIFY2(std::abs(shown.right() - available.right()) <= 2 && shown.top() - available.top() <= 30,
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6").arg(shown.x()).arg(shown.y()).arg(shown.width())
                                .arg(shown.height()).arg(available.width()).arg(available.height())));
        popover->close();

        item->setAnchor(QRect(200, 0, 30, 24));
        Q_EMIT item->showRequested();
        QVERIFY(popover->isShown());
        QCOMPARE(popover->lastAnchor(), std::optional<QRect>(QRect(200, 0, 30, 24)));
        // The anchor spans 200 to 229, so a left edge below 300 puts the popup near the item.
        QVERIFY(popover->popupWindow()->geometry().left() < 300);
    }

    void hotKeyTogglesThePopoverUnderTheFirstItem()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.buildWithFakes();
        Platform::FakeGlobalHotKeys *keys = rig.keys;
        QVERIFY(keys != nullptr);
        root->start();
        auto *item = firstItem(rig);
        item->setAnchor(QRect(300, 0, 30, 24));

        // Ctrl+Alt+K.
        const auto k = Shortcuts::KeyCodes::byQtKey(Qt::Key_K);
        QVERIFY(k.has_value());
        // The combo is built from the key table's own code for K, not from the Qt key value.
        const auto combo = Shortcuts::KeyCombo::fromQt(k->carbon, Qt::ControlModifier | Qt::AltModifier);
        Shortcuts::ShortcutSettings shortcuts;
        shortcuts.togglePopover = combo;
        root->setShortcuts(shortcuts);
        const auto hotKey = combo.hotKey();
        QVERIFY(hotKey.has_value());

        // Goes through the global hot key fake, the way the combo arrives while another
        // application has the keyboard.
        QVERIFY(keys->press(*hotKey));
        QVERIFY(root->popover()->isShown());
        QCOMPARE(root->popover()->lastAnchor(), std::optional<QRect>(QRect(300, 0, 30, 24)));

        // While the popover holds the keyboard the same combo arrives as a
        // key press and closes it; another key does not.
        QWidget *window = root->popover()->popupWindow();
        // Same modifiers with another key, so a handler that looked at the modifiers alone would
        // fail here.
        QKeyEvent other(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QApplication::sendEvent(window, &other);
        QVERIFY(root->popover()->isShown());
        QKeyEvent same(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        // sendEvent() delivers before it returns, so the result can be checked at once.
        QApplication::sendEvent(window, &same);
        QVERIFY(!root->popover()->isShown());
    }
};

QTEST_MAIN(PopoverWiringTest)
#include "tst_PopoverWiring.moc"
