// test-timeout: 120
#include "RootHarness.h"

#include "flows/AutoStartDriver.h"
#include "flows/SnapshotRoad.h"

#include "AppUI/Notifications/AlertMessage.h"
#include "AppUI/Notifications/Notifier.h"
#include "ClaudeCodeIntegration/ClaudeCodeState.h"
#include "Platform/FakeNotifications.h"
#include "Platform/Gui/FakeGlobalHotKeys.h"
#include "Platform/HomeDir.h"
#include "Shortcuts/HotKeyCenter.h"
#include "Shortcuts/ShortcutSettings.h"
#include "UsageEngine/AlertState.h"

#include <QFile>
#include <QSignalSpy>

using Endpoint = FakeProvider::Endpoint;

namespace {

// Builds a usage answer in which just the session percent and its reset time vary. The week stays
// at 20 with a fixed reset, so two answers built with different session numbers differ in one
// window, which is what the history line counts below depend on.
QByteArray usage(int session, const char *reset = "2026-01-01T05:00:00Z")
{
    // Each arg() fills the lowest numbered marker still left, so the session number goes to %1
    // first and the reset time to %2. The percent is passed as a bare number, giving
    // "utilization": 92 and not a quoted string.
    return QStringLiteral(R"({"five_hour": {"utilization": %1, "resets_at": "%2"},
                              "seven_day": {"utilization": 20, "resets_at": "2026-01-05T00:00:00Z"}})")
        .arg(session)
        .arg(QLatin1String(reset))
        .toUtf8();
}

// The harness with the history file at hand and a step to the next pass.
struct Rig : RootHarness {
    // Reads the file afresh on every call, so it can sit inside a QTRY_COMPARE and be polled. A
    // file that does not exist yet counts as no lines rather than as a failure.
    QList<QByteArray> historyLines() const
    {
        QFile file(RootHarness::file(QStringLiteral("history.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        // A file that ends in a newline splits into one empty piece too many: "a\nb\n" gives "a",
        // "b" and "". Without this step two records would count as three.
        lines.removeAll(QByteArray());
        return lines;
    }
    // One timer pass of the engine, five minutes on.
    void nextPass()
    {
        // A pass still in flight has to finish before time moves, or its requests would mix with
        // those of the next one. The clock and the timeline are separate objects, so both get the
        // same 300 seconds to stay in step.
        waitIdle();
        clock->advance(300);
        timeline.advance(300);
    }
};

// Creates the parent folder first, because QFile::open does not make missing directories. A
// failing QVERIFY returns from this helper and marks the test as failed, but the calling test
// function still runs on. The file is flushed and closed when it goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class RootSnapshotRoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row. The root picks up its documents from
    // this folder, so a file left by an earlier test would change what the next one starts with.
    void init() { QDir(RootHarness::dataFolder()).removeRecursively(); }

    // Takes the session from 50 to 92 in one step. That passes both 75 and 90, yet a single
    // notification is expected and its title names 90%, the highest threshold passed. The test
    // then follows the effects: the alert memory in its file, the history, and silence when the
    // same answer comes again.
    void crossingNinetyNotifiesOnceSavesTheMemoryAndRecordsHistory()
    {
        Rig rig;
        rig.seed({RootHarness::claude()});
        rig.provider.set(Endpoint::claudeUsage, FakeProvider::answer(200, usage(50)));
        auto *root = rig.buildWithFakes();
        rig.startAndRunFirstPass();
        QTRY_VERIFY(QFile::exists(RootHarness::file(QStringLiteral("alert-state.json"))));
        // One line per window: the session and the week.
        QTRY_COMPARE(rig.historyLines().size(), 2);
        // Checked after the two waits on purpose: by then the first pass has left its traces on
        // disk. Checked straight after the start, an empty list would prove nothing. 50 is below
        // the lowest threshold, so no alert is due.
        QCOMPARE(rig.notifications->posted.size(), 0);

        rig.provider.set(Endpoint::claudeUsage, FakeProvider::answer(200, usage(92)));
        rig.nextPass();
        QTRY_COMPARE(rig.notifications->posted.size(), 1);
        const auto &posted = rig.notifications->posted.first();
        QCOMPARE(posted.id,
                 AppUI::AlertMessage::thresholdId(RootHarness::claude().id, UsageCore::MetricID::claudeSession()));
        QVERIFY2(posted.title.contains(QLatin1String("90%")), qPrintable(posted.title));
        // Loads the file through a second store, so the comparison is between what was really
        // written and what the root holds in memory.
        const auto saved = Persistence::JSONFileStore(RootHarness::file(QStringLiteral("alert-state.json")), 1)
                               .load<UsageEngine::AlertState>();
        QVERIFY(saved.has_value());
        QCOMPARE(*saved, root->alertState());
        // Only the changed window gets a new line.
        QTRY_COMPARE(rig.historyLines().size(), 3);
        // The changed window is expected as the last line, so new records have to go to the end of
        // the file: two lines from the first pass, then the one with 92.
        QVERIFY(rig.historyLines().last().contains("92"));

        // The same answer again: nothing new.
        rig.nextPass();
        rig.waitIdle();
        // That nothing happens cannot be polled for, so the test gives a late notification some
        // time to arrive and then counts again.
        QTest::qWait(100);
        QCOMPARE(rig.notifications->posted.size(), 1);
    }

    // Drives the account state directly through the store, without starting the root or asking the
    // provider. Going from needsReauth to idle and back to needsReauth must still leave one
    // notice.
    void needsSignInPostsOneNotice()
    {
        Rig rig;
        rig.seed({RootHarness::claude()});
        auto settings = UsageEngine::AppSettings();
        // Turning alerts off here shows that the sign-in notice does not depend on that switch.
        settings.alerts.isEnabled = false;
        auto *root = rig.buildWithFakes();
        root->applySettings(settings);
        const auto id = RootHarness::claude().id;
        root->store()->setState(UsageEngine::AccountState::needsReauth(QStringLiteral("Sign in again.")), id);
        QTRY_COMPARE(rig.notifications->posted.size(), 1);
        QCOMPARE(rig.notifications->posted.first().id, AppUI::AlertMessage::reauthId(id));
        // Turning idle for a moment does not forget the notice. The account id stays in
        // reauthNotified, which is why the second needsReauth posts nothing.
        root->store()->setState(UsageEngine::AccountState::idle(), id);
        root->store()->setState(UsageEngine::AccountState::needsReauth(QStringLiteral("Sign in again.")), id);
        QTest::qWait(100);
        QCOMPARE(rig.notifications->posted.size(), 1);
        QCOMPARE(root->alertState().reauthNotified, QStringList{id.rawValue});
    }

    // The file has to be written before the root is built, since the root reads it while being
    // built. Nothing here calls start(), so the cleaning up must be finished when buildWithFakes
    // returns.
    void alertMemoryOfGoneAccountsIsDroppedAtStart()
    {
        UsageEngine::AlertState state;
        // An entry key is the account id and the metric id joined by a bar. This account is never
        // seeded, so its entry has no owner.
        state.entries.insert(QStringLiteral("6f1c2a3b-0000-4000-8000-0000000000ff|claude.session"), {});
        // One known account and one gone: the known id must survive, which tells dropping the gone
        // ones apart from emptying the whole list.
        state.reauthNotified = {RootHarness::claude().id.rawValue, QStringLiteral("6f1c2a3b-0000-4000-8000-0000000000ff")};
        Persistence::JSONFileStore(RootHarness::file(QStringLiteral("alert-state.json")), 1).save(state);
        Rig rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.buildWithFakes();
        QVERIFY(root->alertState().entries.isEmpty());
        QCOMPARE(root->alertState().reauthNotified, QStringList{RootHarness::claude().id.rawValue});
    }

    // A click turns into popoverToggleRequested, which carries the status item to open under. The
    // signal is spied on from before start(), so the test sees both the click that leads nowhere
    // and the one that works.
    void notificationClickAsksForThePopoverUnderTheFirstItem()
    {
        Rig rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.buildWithFakes();
        QSignalSpy spy(root, &App::CompositionRoot::popoverToggleRequested);
        // No item drawn before start: nothing to open under.
        rig.notifications->click(QStringLiteral("test"));
        // The click may be handled a little later through the event loop, so the zero is checked
        // after a short wait.
        QTest::qWait(50);
        QCOMPARE(spy.size(), 0);
        root->start();
        rig.notifications->click(QStringLiteral("test"));
        QTRY_COMPARE(spy.size(), 1);
        // The first signal argument is the item that the popover hangs from, and it has to be the
        // first button.
        QCOMPARE(spy.first().first().value<Platform::StatusItem *>(), root->statusItems()->firstButton());
        // No updater in this build: the update click does nothing.
        QVERIFY(root->updater() == nullptr);
        rig.notifications->click(QStringLiteral("update-available"));
        QTest::qWait(50);
        QCOMPARE(spy.size(), 1);
    }

    // Works without accounts and before start(). No settings file exists either, so the thresholds
    // named in the text are the default ones.
    void testNotificationThroughTheRoot()
    {
        Rig rig;
        auto *root = rig.buildWithFakes();
        root->postTestNotification();
        QTRY_COMPARE(rig.notifications->posted.size(), 1);
        QCOMPARE(rig.notifications->posted.first().body,
                 QStringLiteral("You'll hear about limits passing 75%, 90%, 95%."));
    }

    // Follows the shortcuts from the file to the keys: they are loaded when the root is built,
    // registered at its start, and then pressed through the fake.
    void hotKeysFromShortcutsFileToggleAndRefresh()
    {
        Shortcuts::ShortcutSettings shortcuts;
        shortcuts.togglePopover = Shortcuts::KeyCombo{40, Shortcuts::KeyCombo::controlKey | Shortcuts::KeyCombo::optionKey};
        shortcuts.refreshNow = Shortcuts::KeyCombo{0x61, 0};
        Persistence::JSONFileStore(RootHarness::file(QStringLiteral("shortcuts.json")), 1).save(shortcuts);
        Rig rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.buildWithFakes();
        QCOMPARE(root->shortcuts(), shortcuts);
        // Loaded is not yet registered. The keys are taken from the desktop at start, so none may
        // be held here.
        QVERIFY(rig.keys->held().isEmpty());
        rig.startAndRunFirstPass();
        QCOMPARE(rig.keys->held().size(), 2);
        QVERIFY(root->rejectedShortcuts().isEmpty());
        rig.waitIdle();
        // Counted once the first pass is over, so the one request added below can be put down to
        // the refresh key.
        const int before = rig.usageRequests();

        QSignalSpy spy(root, &App::CompositionRoot::popoverToggleRequested);
        // The toggle signal is there as soon as press() returns and can be compared at once. The
        // refresh goes out as a request, so its count is polled.
        QVERIFY(rig.keys->press(*shortcuts.togglePopover->hotKey()));
        QCOMPARE(spy.size(), 1);
        QVERIFY(rig.keys->press(*shortcuts.refreshNow->hotKey()));
        QTRY_COMPARE(rig.usageRequests(), before + 1);

        // A refused key is reported; the other one is still held.
        rig.keys->refuse(*shortcuts.refreshNow->hotKey(), 10);
        // Setting the same shortcuts again registers them anew, and that is when the refusal above
        // takes effect. A refusal alone would not release a key that is already held.
        root->setShortcuts(shortcuts);
        QCOMPARE(root->rejectedShortcuts(), QSet<Shortcuts::KeyCombo>{*shortcuts.refreshNow});
        QCOMPARE(rig.keys->held().size(), 1);
        QVERIFY(QFile::exists(RootHarness::file(QStringLiteral("shortcuts.json"))));
    }

    void scheduledAutoStartRunsClaudeOnceAndRefreshesFiveSecondsLater()
    {
        // A claude that only says it ran.
        const QString claude = QDir(Platform::homeDir()).filePath(QStringLiteral(".local/bin/claude"));
        writeFile(claude, "#!/bin/sh\nexit 0\n");
        // A newly written file carries no execute permission, and without it the script could not
        // be started.
        QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ClaudeCodeIntegration::ClaudeCodeState state;
        state.autoStart.isEnabled = true;
        // Times are minutes after midnight. 5 means 00:05, which is 300 seconds after the harness
        // start, the moment the clock is set to below.
        state.autoStart.times = {5};
        // Saved before the root is built, so the schedule is already part of the state it loads.
        ClaudeCodeIntegration::ClaudeCodeStateStore(
            Persistence::JSONFileStore(RootHarness::file(QStringLiteral("claude-code.json")), 1))
            .save(state, RootHarness::start);

        Rig rig;
        rig.seed({RootHarness::claude()});
        // An idle window: nothing used yet.
        rig.provider.set(Endpoint::claudeUsage, FakeProvider::answer(200, usage(0)));
        auto *root = rig.buildWithFakes(200);
        rig.startAndRunFirstPass();
        rig.waitIdle();
        // The baseline: one request from the first pass. The second may come only from the refresh
        // after the run.
        QCOMPARE(rig.usageRequests(), 1);
        // 00:05 comes; the next redraw tick acts on it.
        rig.clock->set(RootHarness::start + 300);
        QTRY_VERIFY(root->claudeCode().autoStart.lastRun.has_value());
        // The recorded time is the one on the test clock, exactly start + 300. The status is
        // waited for separately and with a longer limit, because it needs a real process to start
        // and end.
        QCOMPARE(*root->claudeCode().autoStart.lastRun, RootHarness::start + 300);
        QTRY_VERIFY_WITH_TIMEOUT(root->autoStartStatus().has_value(), 10000);
        QVERIFY2(root->autoStartStatus()->startsWith(QLatin1String("Started at ")), qPrintable(*root->autoStartStatus()));
        // Once a status is there the run counts as over, so both must agree at this point.
        QVERIFY(!root->isAutoStarting());
        // The run has ended but the count is still 1, which shows the refresh is delayed. The 8
        // seconds allowed next leave room for the five-second delay on a slow machine.
        QCOMPARE(rig.usageRequests(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.usageRequests(), 2, 8000);
        // Used up: later ticks run nothing more.
        QTest::qWait(6000);
        // The wait above is longer than the five-second delay, so a second run right after the
        // first would have shown up here as a third request.
        QCOMPARE(rig.usageRequests(), 2);
        // The recorded run reached the file.
        const auto saved = ClaudeCodeIntegration::ClaudeCodeStateStore(
                               Persistence::JSONFileStore(RootHarness::file(QStringLiteral("claude-code.json")), 1))
                               .load();
        QCOMPARE(saved.autoStart.lastRun, std::optional<UsageCore::Timestamp>(RootHarness::start + 300));
    }

    // Both rows use the same accounts and readings. They differ in whether a claude-auto script
    // with other content is already in place.
    void exhaustedClaudeAccountSwitchesClaudeAutoUnlessTheScriptsCannotBeWritten_data()
    {
        QTest::addColumn<bool>("foreignScript");
        QTest::newRow("switches") << false;
        QTest::newRow("claude-auto is not ours") << true;
    }
    void exhaustedClaudeAccountSwitchesClaudeAutoUnlessTheScriptsCannotBeWritten()
    {
        QFETCH(bool, foreignScript);
        const QString bin = QDir(Platform::homeDir()).filePath(QStringLiteral(".local/bin"));
        // The init step names just the data folder, while the scripts lie under the home folder. A
        // claude-auto written by the first row would otherwise still be there for the second.
        QDir(bin).removeRecursively();
        auto second = RootHarness::account(UsageCore::ProviderID::claude,
                                           QStringLiteral("6f1c2a3b-0000-4000-8000-000000000003"),
                                           QStringLiteral("bo@example.com"));
        ClaudeCodeIntegration::ClaudeCodeState state;
        state.launchers.autoSwitch = true;
        // Each account needs a launcher with its own configuration folder. Switching means
        // pointing claude-auto at the other folder, here from .claude to .claude-bo.
        state.launchers.launchers = {
            {RootHarness::claude().id, QStringLiteral("claude-ada"), QDir(Platform::homeDir()).filePath(QStringLiteral(".claude"))},
            {second.id, QStringLiteral("claude-bo"), QDir(Platform::homeDir()).filePath(QStringLiteral(".claude-bo"))}};
        state.launchers.activeAccount = RootHarness::claude().id;
        ClaudeCodeIntegration::ClaudeCodeStateStore(
            Persistence::JSONFileStore(RootHarness::file(QStringLiteral("claude-code.json")), 1))
            .save(state, RootHarness::start);
        // Placed after the folder was emptied and before the root exists, so the root meets a
        // script that it did not write.
        if (foreignScript)
            writeFile(QDir(bin).filePath(QStringLiteral("claude-auto")), "#!/bin/sh\necho mine\n");

        Rig rig;
        rig.seed({RootHarness::claude(), second});
        auto *root = rig.buildWithFakes();
        const auto at = RootHarness::start;
        // Makes a snapshot with one session reading that resets an hour after the start. The
        // percent used is the part that matters to the switch.
        auto snapshot = [at](const UsageEngine::Account &account, double used) {
            UsageCore::MetricReading reading;
            reading.metric = UsageCore::MetricID::claudeSession();
            UsageCore::UsageWindow window;
            window.usedPercent = used;
            window.resetsAt = at + 3600;
            reading.value = window;
            reading.source = UsageCore::SourceID(QStringLiteral("oauth"));
            reading.fetchedAt = at;
            return UsageCore::UsageSnapshot(account.id, account.provider, std::nullopt, {reading}, at);
        };
        // The order counts. The second account's 30% must be known before the first one reaches
        // 100%, as otherwise there would be no reading to show that it has room left.
        root->store()->record(snapshot(second, 30));
        root->store()->record(snapshot(RootHarness::claude(), 100));
        QTest::qWait(100);
        QList<QString> ids;
        for (const auto &request : rig.notifications->posted)
            ids.append(request.id);
        // When the script cannot be replaced, the switch must not happen in part: no notice, the
        // old account still active, and the script unchanged byte for byte.
        if (foreignScript) {
            QVERIFY(!ids.contains(QStringLiteral("autoswitch")));
            QCOMPARE(root->claudeCode().launchers.activeAccount, std::optional(RootHarness::claude().id));
            QFile mine(QDir(bin).filePath(QStringLiteral("claude-auto")));
            QVERIFY(mine.open(QIODevice::ReadOnly));
            QCOMPARE(mine.readAll(), QByteArray("#!/bin/sh\necho mine\n"));
            return;
        }
        // Reaching 100% can also post a threshold alert, so the switch notice is counted by its id
        // and not by the length of the list. It is then read as the last one posted.
        QCOMPARE(ids.count(QStringLiteral("autoswitch")), 1);
        const auto &posted = rig.notifications->posted.last();
        QCOMPARE(posted.title, QStringLiteral("claude-auto switched to bo@example.com"));
        QCOMPARE(posted.body, QStringLiteral("ada@example.com reached 100%. New claude-auto sessions use bo@example.com."));
        QCOMPARE(root->claudeCode().launchers.activeAccount, std::optional(second.id));
        // This file holds the configuration folder of the active account followed by one newline,
        // so it must now name the second account's folder.
        QFile active(RootHarness::file(QStringLiteral("active-claude-config.txt")));
        QVERIFY(active.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(active.readAll()), QDir(Platform::homeDir()).filePath(QStringLiteral(".claude-bo")) + QLatin1Char('\n'));
        QVERIFY(QFile::exists(QDir(bin).filePath(QStringLiteral("claude-auto"))));
        // Saved with the new active account.
        const auto saved = ClaudeCodeIntegration::ClaudeCodeStateStore(
                               Persistence::JSONFileStore(RootHarness::file(QStringLiteral("claude-code.json")), 1))
                               .load();
        QCOMPARE(saved.launchers.activeAccount, std::optional(second.id));
    }
};

// The test class has Q_OBJECT inside a .cpp file, so the moc output must be included here for its
// slots and meta-object to be compiled in.
QTEST_MAIN(RootSnapshotRoadTest)
#include "tst_RootSnapshotRoad.moc"
