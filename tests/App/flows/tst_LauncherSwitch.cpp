/*
 * Checks when the active launcher moves to another account and what the user is told. SwitchRig
 * holds three accounts with a launcher each, the first one active. A test records usage with
 * use(), calls switchIfNeeded(), then reads the accounts tried in `activated` and the requests
 * caught by the fake notification service. Notifications may arrive after the call returns, so
 * tests that expect one poll for it, and tests that expect none may wait briefly before looking.
 */
#include "flows/LauncherSwitch.h"
#include "RoadTestSupport.h"

#include "AppUI/Notifications/AlertMessage.h"
#include "UsageEngine/UsageStore.h"

#include <QTest>

using namespace RoadTestSupport;
using UsageCore::AccountID;

namespace {

// The switcher gets raw pointers to the store and the notifier, and callbacks that capture `this`.
// It is declared last so that it is destroyed first, and the rig must not change its address.
struct SwitchRig {
    UsageEngine::UsageStore store;
    FakeNotifier notifications;
    ClaudeCodeIntegration::LauncherSettings launchers;
    QList<AccountID> activated;
    // When false, setActiveLauncher refuses and the active account stays as it was.
    bool activationWorks = true;
    std::optional<QString> sound = QStringLiteral("default");
    std::unique_ptr<App::LauncherSwitch> switcher;

    SwitchRig()
    {
        UsageEngine::Account one = claude(1, QStringLiteral("ada@example.com"));
        UsageEngine::Account two = claude(2, QStringLiteral("bo@example.com"));
        // The padding is deliberate: the notification must show the nickname trimmed, as "Work".
        two.nickname = QStringLiteral("  Work  ");
        UsageEngine::Account three = claude(3, QStringLiteral("cy@example.com"));
        store.setAccounts({one, two, three});
        launchers.autoSwitch = true;
        launchers.launchers = {{one.id, QStringLiteral("claude-ada"), QStringLiteral("/home/ada/.claude")},
                               {two.id, QStringLiteral("claude-work"), QStringLiteral("/home/ada/.claude-work")},
                               {three.id, QStringLiteral("claude-cy"), QStringLiteral("/home/ada/.claude-cy")}};
        launchers.activeAccount = one.id;
        App::LauncherSwitch::Services services;
        services.store = &store;
        services.notifier = notifications.notifier.get();
        services.launchers = [this] { return launchers; };
        services.setActiveLauncher = [this](const AccountID &account) {
            // Recorded before success is decided, so a failed attempt can still be seen by the
            // tests.
            activated.append(account);
            if (activationWorks)
                launchers.activeAccount = account;
            return activationWorks;
        };
        services.sound = [this] { return sound; };
        switcher = std::make_unique<App::LauncherSwitch>(services);
    }

    // Records one session window for account n. An account without such a call has no known peak.
    void use(int n, double used) { store.record(session(claude(n), used, start)); }
    const QList<Platform::NotificationRequest> &posted() const { return notifications.fake->posted; }
};

} // namespace

class LauncherSwitchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exhaustedActiveAccountMovesToTheLowestPeak()
    {
        SwitchRig rig;
        // Account 1 is at its limit. Of the others, 40 is lower than 60, so account 2 must be
        // chosen even though both have room.
        rig.use(1, 100);
        rig.use(2, 40);
        rig.use(3, 60);
        QVERIFY(rig.switcher->switchIfNeeded());
        QCOMPARE(rig.activated, QList<AccountID>{claude(2).id});
        QTRY_COMPARE(rig.posted().size(), 1);
        const auto &request = rig.posted().first();
        QCOMPARE(request.id, QStringLiteral("autoswitch"));
        QCOMPARE(request.title, QStringLiteral("claude-auto switched to Work"));
        QCOMPARE(request.body, QStringLiteral("ada@example.com reached 100%. New claude-auto sessions use Work."));
        // The rig's "default" sound setting arrives as the standard sound.
        QCOMPARE(request.sound, Platform::NotificationRequest::Sound::standard);

        // The new account is below 100: the next snapshots leave it there.
        QVERIFY(!rig.switcher->switchIfNeeded());
        QCOMPARE(rig.activated.size(), 1);
    }

    void noSwitch_data()
    {
        QTest::addColumn<bool>("autoSwitch");
        QTest::addColumn<int>("launcherCount");
        QTest::addColumn<double>("activePeak");
        QTest::addColumn<bool>("activeSet");
        QTest::newRow("switching off") << false << 3 << 100.0 << true;
        QTest::newRow("one launcher") << true << 1 << 100.0 << true;
        // 99.6 would be shown as 100 if rounded, so this row proves that the unrounded peak is
        // compared.
        QTest::newRow("just below 100") << true << 3 << 99.6 << true;
        QTest::newRow("no active account") << true << 3 << 100.0 << false;
    }
    void noSwitch()
    {
        QFETCH(bool, autoSwitch);
        QFETCH(int, launcherCount);
        QFETCH(double, activePeak);
        QFETCH(bool, activeSet);
        SwitchRig rig;
        rig.launchers.autoSwitch = autoSwitch;
        // With a count of 1 only the active account's own launcher is left, so there is nowhere to
        // switch to.
        rig.launchers.launchers = rig.launchers.launchers.mid(0, launcherCount);
        if (!activeSet)
            rig.launchers.activeAccount.reset();
        rig.use(1, activePeak);
        // Both other accounts have plenty of room, so a refusal can only come from the condition
        // the row sets.
        rig.use(2, 10);
        rig.use(3, 10);
        QVERIFY(!rig.switcher->switchIfNeeded());
        QVERIFY(rig.activated.isEmpty());
        QTest::qWait(20);
        QVERIFY(rig.posted().isEmpty());
    }

    void tieGoesToTheEarlierLauncherAndUnknownPeaksAreNeverChosen()
    {
        SwitchRig rig;
        // A peak beyond 100 counts as exhausted too. Account 3 at 50 wins because account 2,
        // having no reading, isn't treated as 0 percent.
        rig.use(1, 130);
        rig.use(3, 50);
        // Account 2 has no snapshot yet: not a candidate.
        QVERIFY(rig.switcher->switchIfNeeded());
        QCOMPARE(rig.activated, QList<AccountID>{claude(3).id});
        QTRY_COMPARE(rig.posted().size(), 1);
        // Whatever the peak above 100, the body says 100%.
        QCOMPARE(rig.posted().first().body,
                 QStringLiteral("ada@example.com reached 100%. New claude-auto sessions use cy@example.com."));

        SwitchRig tie;
        tie.use(1, 100);
        tie.use(2, 30);
        tie.use(3, 30);
        QVERIFY(tie.switcher->switchIfNeeded());
        // Both candidates stand at 30, so the order of the launcher list decides.
        QCOMPARE(tie.activated, QList<AccountID>{claude(2).id});
    }

    void activeAccountWithoutSnapshotStays()
    {
        SwitchRig rig;
        // Only another account has a reading. The active one's peak is unknown, which must not
        // count as exhausted.
        rig.use(2, 10);
        QVERIFY(!rig.switcher->switchIfNeeded());
        QVERIFY(rig.activated.isEmpty());
    }

    void accountsMissingFromTheStoreGetPlainNames()
    {
        SwitchRig rig;
        rig.use(1, 100);
        rig.use(2, 10);
        // Launchers of accounts the store no longer lists.
        rig.store.setAccounts({});
        // The same peaks are recorded again after the account list was emptied, so the choice
        // still has readings to go by while the names are missing.
        rig.store.record(session(claude(1), 100, start));
        rig.store.record(session(claude(2), 10, start));
        QVERIFY(rig.switcher->switchIfNeeded());
        QTRY_COMPARE(rig.posted().size(), 1);
        QCOMPARE(rig.posted().first().title, QStringLiteral("claude-auto switched to another account"));
        QCOMPARE(rig.posted().first().body,
                 QStringLiteral("The active account reached 100%. New claude-auto sessions use another account."));
    }

    void failedSwitchPostsNothing()
    {
        SwitchRig rig;
        rig.activationWorks = false;
        rig.use(1, 100);
        rig.use(2, 10);
        QVERIFY(!rig.switcher->switchIfNeeded());
        // The switch was tried once, with the right account, but the refusal makes
        // switchIfNeeded() return false.
        QCOMPARE(rig.activated, QList<AccountID>{claude(2).id});
        QTest::qWait(50);
        QVERIFY(rig.posted().isEmpty());
    }
};

QTEST_MAIN(LauncherSwitchTest)
#include "tst_LauncherSwitch.moc"
