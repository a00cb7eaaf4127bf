// test-timeout: 120
// The settings model and its windows inside the whole application: the
// status menu opens the settings window on the right pane, edits through the
// model reach the root and its documents, changes the root makes itself
// reach the model, and the setup window greets a first run only.
#include "RootHarness.h"
#include "flows/SignInCoordinator.h"

#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Settings/SettingsModel.h"
#include "ClaudeCodeIntegration/ClaudeCodeStateStore.h"
#include "Platform/FakeNotifications.h"
#include "Platform/Gui/FakeGlobalHotKeys.h"
#include "AppUI/Settings/SettingsWindow.h"
#include "AppUI/Settings/SettingsWindowController.h"
#include "AppUI/Settings/SetupWindowController.h"
#include "UsageCore/MetricID.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

class SettingsWiringTest : public QObject {
    Q_OBJECT
private:
    // Opens the same stored settings anew on each call. QSettings cannot be copied; returning it
    // by value works because the object is built directly in the caller's variable.
    static QSettings defaults() { return QSettings(QStringLiteral("brackenfold"), QStringLiteral("Tallybird")); }
    // Gives an empty object when the file is missing, is not valid JSON or holds no object at the
    // top, so callers check isEmpty() before trusting a value. The stored content itself sits
    // under the "data" key.
    static QJsonObject document(const QString &name)
    {
        QFile file(RootHarness::file(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // Rebuilds the menu first, so the search sees the current accounts and settings. The item
    // belongs to the menu, so the tests use it before they ask for another, which rebuilds the
    // menu again.
    static const Platform::MenuItem *menuItem(App::CompositionRoot *root, const QString &title)
    {
        root->menu()->rebuild();
        return root->menu()->find(title);
    }

private Q_SLOTS:
    // Two places hold state between runs: the data folder and the QSettings that remember
    // setupFinished. Both are emptied, or an earlier test could decide whether the setup window
    // appears. The sync() writes the clearing out before the root opens its own settings.
    void init()
    {
        QDir(RootHarness::dataFolder()).removeRecursively();
        QSettings settings = defaults();
        settings.clear();
        settings.sync();
    }
    // Also runs after a failed test, so a window that is still open does not stay on the screen
    // for the next one.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
    }

    void statusMenuOpensTheSettingsWindowOnItsPane_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pane");
        QTest::newRow("settings") << QStringLiteral("Settings…") << QStringLiteral("generalPane");
        QTest::newRow("history") << QStringLiteral("History…") << QStringLiteral("historyPane");
        QTest::newRow("about") << QStringLiteral("About Tallybird") << QStringLiteral("aboutPane");
    }
    void statusMenuOpensTheSettingsWindowOnItsPane()
    {
        QFETCH(QString, title);
        QFETCH(QString, pane);
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        root->start();
        // The window is made on first use. Before a menu action runs, the controller has none to
        // give.
        QVERIFY(root->settingsWindow()->window() == nullptr);

        const Platform::MenuItem *item = menuItem(root, title);
        QVERIFY(item && item->action);
        // The action works at once: the window can be fetched and checked on the next line without
        // waiting.
        item->action();
        AppUI::SettingsWindow *window = root->settingsWindow()->window();
        QVERIFY(window != nullptr);
        QVERIFY(window->isVisible());
        QVERIFY(window->currentPaneWidget() != nullptr);
        QCOMPARE(window->currentPaneWidget()->objectName(), pane);
        QVERIFY(window->findChild<QWidget *>(pane) != nullptr);
    }

    // Opens History, closes the window and chooses Settings. The history pane must still be there,
    // so "Settings…" does not itself select the general pane; that one is just where a new window
    // begins.
    void settingsKeepsItsPaneWhenOpenedAgain()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        root->start();
        menuItem(root, QStringLiteral("History…"))->action();
        AppUI::SettingsWindow *window = root->settingsWindow()->window();
        // Closing hides the window but must not delete it, as the same pointer is compared and
        // used again below.
        window->close();
        menuItem(root, QStringLiteral("Settings…"))->action();
        QCOMPARE(root->settingsWindow()->window(), window);
        QCOMPARE(window->currentPaneWidget()->objectName(), QStringLiteral("historyPane"));
    }

    // Makes three kinds of edit through the model: settings, layout and account. Each is looked
    // for in the root and in its document right after the call, so the whole way has to be
    // finished when update returns.
    void modelEditsReachTheRootAndItsDocuments()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        root->start();
        AppUI::SettingsModel *model = root->settingsModel();

        model->update([](UsageEngine::AppSettings &settings) { settings.setRefreshInterval(900); });
        QCOMPARE(root->settings().refreshInterval(), 900.0);
        QCOMPARE(model->settings(), root->settings());
        const QJsonObject settings = document(QStringLiteral("settings.json"));
        QVERIFY(!settings.isEmpty());
        // Reads the saved value back with the same parser the application has, so the check does
        // not depend on how the interval is spelled in JSON.
        QCOMPARE(UsageEngine::AppSettings::fromJson(settings.value(QStringLiteral("data"))).refreshInterval(), 900.0);

        const UsageCore::MetricRef session{RootHarness::claude().id, UsageCore::MetricID::claudeSession()};
        // toggling() removes a metric that is present and adds one that is not. The session has to
        // be in the layout beforehand for the edit below to be a removal.
        QVERIFY(root->layout().contains(session));
        const int renders = root->renderCount();
        model->updateLayout([&](MenuBarUI::MenuBarLayout &layout) { layout = layout.toggling(session); });
        QVERIFY(!root->layout().contains(session));
        QCOMPARE(model->layout(), root->layout());
        // A layout edit must also redraw the menu bar. The check is for more renders and not for
        // exactly one, since how many it takes is not the point here.
        QVERIFY(root->renderCount() > renders);
        QCOMPARE(MenuBarUI::MenuBarLayout::fromJson(document(QStringLiteral("menubar-layout.json")).value(QStringLiteral("data"))),
                 root->layout());

        // The model hands the stored account to the function by reference, and the changed account
        // goes back to the store under the same id.
        model->updateAccount(RootHarness::claude().id, [](UsageEngine::Account &account) {
            account.nickname = QStringLiteral("Work");
        });
        QCOMPARE(root->store()->accounts().first().nickname, std::optional<QString>(QStringLiteral("Work")));
        QVERIFY(QFile::exists(RootHarness::file(QStringLiteral("accounts.json"))));
    }

    // The other direction: the root changes first and the model's copy has to follow. If it did
    // not, the next edit in the settings window would write old values back.
    void rootChangesReachTheModel()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        root->start();
        AppUI::SettingsModel *model = root->settingsModel();

        // The status menu's "Refresh Every" goes through the root.
        const Platform::MenuItem *every = menuItem(root, QStringLiteral("Refresh Every"));
        QVERIFY(every && every->submenu);
        // The menu speaks in minutes and the settings in seconds, so "10 minutes" becomes 600.
        const Platform::MenuItem *tenMinutes = every->submenu->find(QStringLiteral("10 minutes"));
        QVERIFY(tenMinutes && tenMinutes->action);
        tenMinutes->action();
        QCOMPARE(root->settings().refreshInterval(), 600.0);
        QCOMPARE(model->settings().refreshInterval(), 600.0);

        // A layout set by the root (the editor, sign-in, sign-out) too.
        root->setLayout(MenuBarUI::MenuBarLayout());
        // An empty layout is a real change, because a root started with this account shows at
        // least its session.
        QCOMPARE(model->layout(), MenuBarUI::MenuBarLayout());

        // A later edit in the model starts from the root's newest values.
        model->update([](UsageEngine::AppSettings &settings) { settings.alerts.isEnabled = false; });
        // The edit touched the alerts alone. Had the model started from an old copy, the 600
        // seconds set through the menu would be lost here.
        QCOMPARE(root->settings().refreshInterval(), 600.0);
        QVERIFY(!root->settings().alerts.isEnabled);
    }

    // Begins a sign-in from the model and cancels it again. The root's state is waited for, and
    // the model's is then compared without a wait, so the two must change together.
    void signInStateIsMirroredIntoTheModel()
    {
        RootHarness rig;
        auto *root = rig.build();
        root->start();
        AppUI::SettingsModel *model = root->settingsModel();
        QVERIFY(!model->isSigningIn());

        model->onSignIn(UsageCore::ProviderID::claude);
        QTRY_VERIFY(root->signIn()->isSigningIn());
        QVERIFY(model->isSigningIn());
        QCOMPARE(model->signingInProvider(), std::optional<UsageCore::ProviderID>(UsageCore::ProviderID::claude));

        model->onCancelSignIn();
        QTRY_VERIFY(!root->signIn()->isSigningIn());
        QVERIFY(!model->isSigningIn());
        // The provider has to be cleared along with the flag, or the pane would still name a
        // sign-in that is over.
        QVERIFY(!model->signingInProvider());
    }

    void shortcutsThroughTheModelAreSavedAndRegistered()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.buildWithFakes();
        root->start();
        AppUI::SettingsModel *model = root->settingsModel();
        const Shortcuts::KeyCombo refresh{0x61, 0};
        const Shortcuts::KeyCombo toggle{40, Shortcuts::KeyCombo::controlKey | Shortcuts::KeyCombo::optionKey};

        // A pointer to the member picks the shortcut to change, so one method serves both fields
        // and leaves the other as it was.
        model->setShortcut(&Shortcuts::ShortcutSettings::refreshNow, refresh);
        QCOMPARE(root->shortcuts(), model->shortcuts());
        // Just one key is held, because the popover shortcut has no combo until it is set below.
        QCOMPARE(rig.keys->held().size(), 1);
        QVERIFY(QFile::exists(RootHarness::file(QStringLiteral("shortcuts.json"))));
        QVERIFY(model->rejectedShortcuts().isEmpty());

        // A key the desktop refuses shows in the model; the other stays held.
        rig.keys->refuse(*toggle.hotKey(), 10);
        // The refusal was arranged before this call, since the key is registered inside it. The
        // model must then list the refused combo, while the refresh key set earlier stays held.
        model->setShortcut(&Shortcuts::ShortcutSettings::togglePopover, toggle);
        QCOMPARE(model->rejectedShortcuts(), QSet<Shortcuts::KeyCombo>{toggle});
        QCOMPARE(rig.keys->held().size(), 1);
    }

    // One combo for both shortcuts: the popover's is held, the refresh one
    // is refused as the second, which is not the desktop refusing it.
    void theSameComboTwiceIsHeldOnceAndNotReportedAsTheDesktops()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.buildWithFakes();
        root->start();
        AppUI::SettingsModel *model = root->settingsModel();
        const Shortcuts::KeyCombo combo{40, Shortcuts::KeyCombo::controlKey | Shortcuts::KeyCombo::optionKey};
        model->setShortcut(&Shortcuts::ShortcutSettings::togglePopover, combo);
        model->setShortcut(&Shortcuts::ShortcutSettings::refreshNow, combo);
        // The second shortcut is still stored as the user chose it, although its key could not be
        // registered twice.
        QCOMPARE(root->shortcuts().refreshNow, std::optional(combo));
        QCOMPARE(rig.keys->held().size(), 1);
        // The rejected list is kept for keys that the desktop refused. A clash between the
        // application's own two shortcuts must not show up there.
        QVERIFY(root->rejectedShortcuts().isEmpty());
        QVERIFY(model->rejectedShortcuts().isEmpty());

        // The combo is the popover's.
        QVERIFY(rig.keys->press(*combo.hotKey()));
        // Which of the two owns the combo shows in what the key does: the popover opens.
        QVERIFY(root->popover()->isShown());
    }

    // The settings panes do not talk to the services themselves. The model passes the wish on and
    // then mirrors the result, which is checked here for the test notification, the permission and
    // the auto-start.
    void testNotificationAndAutoStartReachTheirServices()
    {
        RootHarness rig;
        auto second = RootHarness::account(UsageCore::ProviderID::claude,
                                           QStringLiteral("6f1c2a3b-0000-4000-8000-000000000003"),
                                           QStringLiteral("bo@example.com"));
        rig.seed({RootHarness::claude(), second});
        auto *root = rig.buildWithFakes();
        root->start();
        AppUI::SettingsModel *model = root->settingsModel();

        model->onTestNotification();
        QCOMPARE(rig.notifications->posted.size(), 1);
        QCOMPARE(rig.notifications->posted.first().id, QStringLiteral("test"));

        // The notifications pane asks the notifier again.
        rig.notifications->nextPermission = Platform::NotificationPermission::denied;
        // The check is a coroutine. waitFor runs the event loop until it has finished, so the
        // model holds the new answer on the next line.
        QCoro::waitFor(model->checkNotificationPermission());
        QCOMPARE(model->notificationPermission(), AppUI::Notifier::Permission::denied);

        // Two Claude accounts and no launcher: the run does not start, and
        // the pane hears why.
        model->onRunAutoStart();
        // With nothing to start, the refusal is decided inside the call and the status can be read
        // at once.
        QVERIFY(model->autoStartStatus().has_value());
        QVERIFY(model->autoStartStatus()->startsWith(QStringLiteral("Didn't start")));
        QCOMPARE(model->autoStartStatus(), root->autoStartStatus());
        QVERIFY(!model->isAutoStarting());
    }

    void claudeCodeStateFollowsBothWays()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        root->start();
        AppUI::SettingsModel *model = root->settingsModel();
        QCOMPARE(model->claudeCode(), root->claudeCode());

        // The edit goes from the model to the root and on to the file. The saved state is loaded
        // through a separate store to be sure that it reached the disk.
        model->updateStatusline([](ClaudeCodeIntegration::StatuslineOptions &options) { options.showsModel = true; });
        QVERIFY(root->claudeCode().statusline.showsModel);
        const auto saved = ClaudeCodeIntegration::ClaudeCodeStateStore(
                               Persistence::JSONFileStore(RootHarness::file(QStringLiteral("claude-code.json")), 1))
                               .load();
        QVERIFY(saved.statusline.showsModel);

        // A change the root makes itself reaches the model's copy.
        ClaudeCodeIntegration::ClaudeCodeState next = root->claudeCode();
        // Flipped instead of set to true, so the new state differs from the old one whatever the
        // default is.
        next.statusline.showsEffort = !next.statusline.showsEffort;
        root->claudeCodeChanged(next);
        QCOMPARE(model->claudeCode(), next);
    }

    // The inner block ends the first application before the second is built. What carries over is
    // therefore what was stored, as with a real restart.
    void setupWindowGreetsAFirstRunOnly()
    {
        {
            RootHarness rig;
            auto *root = rig.build();
            QVERIFY(!root->setupWindow()->isShown());
            root->start();
            QVERIFY(root->setupWindow()->isShown());
            // Showing the window is not enough to count as finished. The mark is written when the
            // window closes.
            QVERIFY(!defaults().contains(QStringLiteral("setupFinished")));
            // Closing it, by any means, finishes the setup.
            root->setupWindow()->window()->close();
            QVERIFY(!root->setupWindow()->isShown());
            QCOMPARE(defaults().value(QStringLiteral("setupFinished")), QVariant(true));
        }
        // Still no accounts, but setup was finished: no window.
        RootHarness rig;
        auto *root = rig.build();
        root->start();
        QVERIFY(!root->setupWindow()->isShown());
        // The status menu still offers it.
        const Platform::MenuItem *setUp = menuItem(root, QStringLiteral("Set Up Tallybird…"));
        QVERIFY(setUp && setUp->action);
        setUp->action();
        QVERIFY(root->setupWindow()->isShown());
    }

    // The stored value decides, not whether the key exists: an explicit false still means that the
    // setup is unfinished.
    void setupFinishedFalseStillShowsTheWindow()
    {
        QSettings settings = defaults();
        settings.setValue(QStringLiteral("setupFinished"), false);
        settings.sync();
        RootHarness rig;
        auto *root = rig.build();
        root->start();
        QVERIFY(root->setupWindow()->isShown());
    }

    // An account is reason enough to leave the window out, and starting this way must not write
    // the finished mark either.
    void noSetupWindowWithAccounts()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        root->start();
        QVERIFY(!root->setupWindow()->isShown());
        QVERIFY(!defaults().contains(QStringLiteral("setupFinished")));
    }

    // Starting without accounts must leave no trace: defaults stay in memory until something is
    // changed.
    void freshHomeWritesNothingAtStart()
    {
        RootHarness rig;
        auto *root = rig.build();
        root->start();
        // Waits until the engine runs, so that the start has really happened before the folder is
        // checked for files.
        QTRY_VERIFY(root->engine()->isRunning());
        QCOMPARE(RootHarness::files(), QStringList());
        QVERIFY(!QFile::exists(root->settingsModel()->activeFilePath()));
    }
};

QTEST_MAIN(SettingsWiringTest)
#include "tst_SettingsWiring.moc"
