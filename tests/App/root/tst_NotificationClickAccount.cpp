// test-env: dbus
// test-libs: TestHelpers_Platform
// test-timeout: 120
// A click on a notification, as the desktop's notification server reports
// it (ActionInvoked on the bus), opens the popover on the account the
// notification is about, not on the first account.
#include "NotificationTestServer.h"
#include "RootHarness.h"
#include "flows/SnapshotRoad.h"

#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Popover/PopoverView.h"

#include <QApplication>

// Runs the whole application against a notification server on the test's bus and checks that
// activating a notification selects the account it names. One test takes a notice from a refused
// refresh, through the server's recorded calls, to an ActionInvoked signal sent back with that
// call's id, and then reads the popover's model and view. The other feeds identifier strings
// straight to SnapshotRoad::accountNamed, without building an application. Both are driven by data
// rows, and the data folder is emptied before each row.
class NotificationClickAccountTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QDir(RootHarness::dataFolder()).removeRecursively(); }
    // Runs after a failed row too, where a QVERIFY left the test body early, so no window stays on
    // screen for the next row.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
    }

    void clickShowsTheNamedAccount_data()
    {
        QTest::addColumn<bool>("popoverOpen");
        QTest::newRow("popover closed") << false;
        QTest::newRow("popover open on the first account") << true;
    }
    void clickShowsTheNamedAccount()
    {
        QFETCH(bool, popoverOpen);
        NotificationTestServer server;
        QVERIFY(server.start());

        RootHarness rig;
        const UsageEngine::Account first = RootHarness::claude();
        const UsageEngine::Account second = RootHarness::account(
            UsageCore::ProviderID::codex, QStringLiteral("6f1c2a3b-0000-4000-8000-000000000002"),
            QStringLiteral("second@example.com"));
        // The order matters: with nothing selected the popover shows the first account, so only a
        // selection can bring up the second.
        rig.seed({first, second});
        // The second account's sign-in is refused for good: a re-sign-in
        // notice names it.
        rig.provider.set(FakeProvider::Endpoint::codexUsage, FakeProvider::answer(401, "{}"));
        // The real notifications: the freedesktop service on the test's bus.
        App::CompositionRoot *root = rig.build();
        rig.startAndRunFirstPass();
        QTRY_VERIFY(!rig.bar.items().isEmpty());
        rig.waitIdle();

        // The second account's notification, as the server got it.
        int serverId = 0;
        // Matching on the start of the body passes over notifications about other accounts,
        // whatever order they arrive in.
        QTRY_VERIFY(std::any_of(server.calls.begin(), server.calls.end(), [](const auto &call) {
            return call.body.startsWith(QStringLiteral("ChatGPT \u00B7 second@example.com"));
        }));
        for (int i = 0; i < server.calls.size(); ++i) {
            if (server.calls.at(i).body.startsWith(QStringLiteral("ChatGPT \u00B7 second@example.com"))) {
                // Ids are taken to count from 1 in call order: a match at index 0 gives id 1,
                // which leaves 0 to mean that none was found.
                serverId = i + 1;
                break;
            }
        }
        QVERIFY(serverId > 0);
        // The click below is sent with this action key, so the notification must have offered it.
        QVERIFY(server.calls.at(serverId - 1).actions.contains(QStringLiteral("default")));

        AppUI::PopoverController *popover = root->popover();
        if (popoverOpen) {
            popover->show(QRect(600, 0, 40, 24));
            QTRY_VERIFY(popover->isShown());
            QCOMPARE(popover->popupView()->dashboard().accounts.size(), 2);
            // Pins the starting point, so the change checked after the click can't have been there
            // before it.
            QCOMPARE(root->popoverModel()->shownSection(popover->popupView()->dashboard().accounts)->id, first.id);
        }

        server.emitActionInvoked(uint(serverId), QStringLiteral("default"));
        // The signal travels over the bus, so the selection is polled for rather than compared at
        // once.
        QTRY_COMPARE(root->popoverModel()->selectedAccount(), std::optional(second.id));
        QTRY_VERIFY(popover->isShown());
        const AppUI::Dashboard &shown = popover->popupView()->dashboard();
        QCOMPARE(root->popoverModel()->shownSection(shown.accounts)->id, second.id);
        QVERIFY(popover->popupView()->findChild<QWidget *>(QStringLiteral("accountSection_") + second.id.rawValue)
                    ->isVisible());
    }

    // Only the identifiers that name an account select one.
    void accountNamed_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("account");
        QTest::newRow("threshold") << "threshold|abc|claude.session" << "abc";
        QTest::newRow("reset") << "reset|abc|codex.weekly" << "abc";
        QTest::newRow("re-sign-in") << "reauth|abc" << "abc";
        QTest::newRow("update") << "update-available" << "";
        QTest::newRow("switch") << "autoswitch" << "";
        QTest::newRow("test") << "test" << "";
        // An empty field between the bars counts as no account, even though the kind is one that
        // carries an account.
        QTest::newRow("no account") << "threshold||claude.session" << "";
        QTest::newRow("unknown kind") << "other|abc|x" << "";
    }
    void accountNamed()
    {
        QFETCH(QString, id);
        QFETCH(QString, account);
        const auto named = App::SnapshotRoad::accountNamed(id);
        // An absent result becomes an empty string, which is how the rows with an empty account
        // column expect no selection.
        QCOMPARE(named ? named->rawValue : QString(), account);
    }
};

QTEST_MAIN(NotificationClickAccountTest)
#include "tst_NotificationClickAccount.moc"
