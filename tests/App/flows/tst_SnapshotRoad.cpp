/*
 * Drives App::SnapshotRoad from the outside: usage snapshots, account state changes and
 * notification clicks go in, and what comes out is read as posted notifications, saved alert
 * state, history lines, launcher switches and popover toggles. RoadRig wires the road to its
 * services through lambdas over its own fields, so a test can change a setting or flag between
 * calls and the road meets the new value on its next query. Posting and history writing may finish
 * later, so expected results are polled with QTRY_COMPARE, while an expected absence is checked
 * after a short qWait.
 */
#include "RoadTestSupport.h"
#include "flows/SnapshotRoad.h"

#include "AppUI/Notifications/AlertMessage.h"
#include "Persistence/JSONFileStore.h"
#include "Platform/Gui/FakeStatusBar.h"
#include "Updates/AppUpdater.h"
#include "UsageCore/Clock.h"
#include "UsageEngine/AlertEvaluator.h"
#include "UsageEngine/HistoryStore.h"
#include "UsageEngine/UsageStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace RoadTestSupport;
using UsageEngine::AccountState;
using UsageEngine::AlertState;

namespace {

// Has no real update source; it only counts how often a check was started, which is all the click
// test needs.
class CountingUpdater final : public Updates::AppUpdater {
public:
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return true; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    std::optional<QString> availableVersion() const override { return std::nullopt; }
    void checkForUpdates() override { ++checks; }
    int checks = 0;
};

// The road over a real store, history and alert-state file, a fake desktop
// notification service and a settable clock.
struct RoadRig {
    // Declared first because stateFile's initializer asks it for a path, and members are built in
    // declaration order. It is also destroyed last, after the stores that use files in the folder.
    QTemporaryDir folder;
    // Stands still until a test calls advance, so tests move it in step with the fetch times they
    // put into their snapshots.
    std::shared_ptr<UsageCore::ManualClock> clock = std::make_shared<UsageCore::ManualClock>(start);
    UsageEngine::UsageStore store{{claude(1), codex()}};
    std::unique_ptr<UsageEngine::HistoryStore> history;
    FakeNotifier notifications;
    UsageEngine::AppSettings settings;
    AlertState state;
    Persistence::JSONFileStore stateFile{folder.filePath(QStringLiteral("alert-state.json")), 1};
    // Counts calls to commitState, so an unchanged count means the road saw nothing new to
    // remember.
    int saves = 0;
    int switches = 0;
    bool popoverShown = false;
    Platform::FakeStatusBar bar;
    QList<Platform::StatusItem *> toggled;
    // Not owned. Null stands for a build or session without an updater, and a test that sets it
    // must keep the object alive while clicks are sent.
    CountingUpdater *updater = nullptr;
    // Declared last so that it is destroyed first, while the store, history and notifier it holds
    // raw pointers to still exist.
    std::unique_ptr<App::SnapshotRoad> road;

    // The lambdas capture this, so the rig has to stay at the address where it was built; the
    // tests hold it as a local variable.
    RoadRig()
    {
        history = std::make_unique<UsageEngine::HistoryStore>(historyPath(), UsageEngine::HistoryStore::defaultRetention);
        App::SnapshotRoad::Services services;
        services.store = &store;
        services.history = history.get();
        services.notifier = notifications.notifier.get();
        services.clock = clock;
        services.settings = [this] { return settings; };
        services.alertState = [this] { return state; };
        // Memory is replaced before the file is written from it, so after each commit a test can
        // load the file and compare it with state.
        services.commitState = [this](const AlertState &next) {
            state = next;
            ++saves;
            stateFile.save(state);
        };
        services.afterClaudeSnapshot = [this] { ++switches; };
        services.isPopoverShown = [this] { return popoverShown; };
        // An empty bar gives null, which is how the "no item" click case arises.
        services.firstButton = [this]() -> Platform::StatusItem * {
            const auto items = bar.items();
            return items.isEmpty() ? nullptr : items.first();
        };
        services.togglePopover = [this](Platform::StatusItem *button) { toggled.append(button); };
        services.updater = [this]() -> Updates::AppUpdater * { return updater; };
        road = std::make_unique<App::SnapshotRoad>(services);
    }

    QString historyPath() const { return folder.filePath(QStringLiteral("history.jsonl")); }
    // A missing file reads as no lines, so a test can poll before the first write. Splitting
    // leaves an empty piece after the final newline, which is dropped: "a\nb\n" gives three pieces
    // and two lines.
    QList<QByteArray> historyLines() const
    {
        QFile file(historyPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = file.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    const QList<Platform::NotificationRequest> &posted() const { return notifications.fake->posted; }

    // What the store does on a fetch: keep the snapshot, then the callback.
    void record(const UsageCore::UsageSnapshot &snapshot)
    {
        store.record(snapshot);
        road->handleSnapshot(snapshot);
    }
};

} // namespace

class SnapshotRoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Going from 50 to 92 passes both 75 and 90 in one step, and this must give a single
    // notification while both thresholds are remembered as fired.
    void crossingNinetyPostsOneNotificationSavesStateAndRecordsHistory()
    {
        RoadRig rig;
        // First sight only records what was reached.
        rig.record(session(claude(1), 50, start));
        QCOMPARE(rig.saves, 1);
        QVERIFY(QFile::exists(rig.stateFile.path()));
        // Nothing can be polled for when no post is expected, so the event loop runs for a while
        // to let a wrong one arrive.
        QTest::qWait(50);
        QCOMPARE(rig.posted().size(), 0);

        rig.clock->advance(300);
        const auto crossing = session(claude(1), 92, start + 300);
        rig.record(crossing);
        QTRY_COMPARE(rig.posted().size(), 1);
        const auto &request = rig.posted().first();
        QCOMPARE(request.id, AppUI::AlertMessage::thresholdId(claude(1).id, UsageCore::MetricID::claudeSession()));
        // The expected event is worked out apart from the road: the inner call evaluates 50
        // against an empty state, and its resulting state feeds the outer call for 92, the same
        // two steps the rig has just gone through.
        const auto events =
            UsageEngine::AlertEvaluator::evaluate(crossing, rig.settings.alerts,
                                                  UsageEngine::AlertEvaluator::evaluate(session(claude(1), 50, start),
                                                                                        rig.settings.alerts, {})
                                                      .state)
                .events;
        QCOMPARE(events.size(), 1);
        const auto expected = AppUI::AlertMessage::make(events.first(), rig.store, rig.settings.clockStyle, start + 300);
        QCOMPARE(request.title, expected.title);
        QCOMPARE(request.body, expected.body);
        QCOMPARE(request.sound, Platform::NotificationRequest::Sound::standard);
        // The memory knows 90 (and 75) passed, on disk too.
        QCOMPARE(rig.saves, 2);
        // Read back from disk, so the save itself is tested and not just the copy in memory.
        const auto saved = rig.stateFile.load<AlertState>();
        QVERIFY(saved.has_value());
        QCOMPARE(*saved, rig.state);
        const auto entry = rig.state.entries.value(AlertState::key(claude(1).id, UsageCore::MetricID::claudeSession()));
        QCOMPARE(entry.fired, (QList<double>{75, 90}));
        // Both snapshots reached the history.
        QTRY_COMPARE(rig.historyLines().size(), 2);
        QVERIFY(rig.historyLines().last().contains("92"));

        // The same reading again: nothing posted, nothing written.
        rig.clock->advance(300);
        rig.record(session(claude(1), 92, start + 600));
        QTest::qWait(50);
        QCOMPARE(rig.posted().size(), 1);
        QCOMPARE(rig.saves, 2);
    }

    // A Codex snapshot at 100 % leaves the count at 0 and a Claude one raises it to 1, so the
    // provider decides and not the level reached.
    void onlyClaudeSnapshotsLeadToTheLauncherSwitch()
    {
        RoadRig rig;
        rig.record(session(codex(), 100, start));
        QCOMPARE(rig.switches, 0);
        rig.record(session(claude(1), 100, start));
        QCOMPARE(rig.switches, 1);
        // The rig's store was set up without this account, so the snapshot goes straight to the
        // road instead of through record.
        UsageCore::UsageSnapshot api(UsageCore::AccountID(QStringLiteral("6f1c2a3b-0000-4000-8000-00000000000a")),
                                     UsageCore::ProviderID::console, std::nullopt, {}, start);
        rig.road->handleSnapshot(api);
        QCOMPARE(rig.switches, 1);
    }

    // Alerts as a whole are off here, yet the notice is posted: isEnabled does not govern it,
    // notifiesReauth does.
    void reauthNoticeIsPostedOnceWhateverTheAlertsSwitch()
    {
        RoadRig rig;
        rig.settings.alerts.isEnabled = false;
        const auto id = claude(1).id;
        rig.road->stateChanged(id, AccountState::needsReauth(QStringLiteral("Sign in again.")));
        QTRY_COMPARE(rig.posted().size(), 1);
        QCOMPARE(rig.posted().first().id, AppUI::AlertMessage::reauthId(id));
        QCOMPARE(rig.saves, 1);
        QCOMPARE(rig.state.reauthNotified, QStringList{id.rawValue});

        // Remembered: later changes post nothing and write nothing.
        rig.road->stateChanged(id, AccountState::failed(QStringLiteral("x"), std::nullopt));
        rig.road->stateChanged(id, AccountState::needsReauth(QStringLiteral("Sign in again.")));
        QTest::qWait(50);
        QCOMPARE(rig.posted().size(), 1);
        QCOMPARE(rig.saves, 1);
    }

    // The account is noted as notified even while notices are off, hence one save and no post.
    // Otherwise switching notices on would announce an old problem.
    void reauthNoticeOffIsRememberedSilently()
    {
        RoadRig rig;
        rig.settings.alerts.notifiesReauth = false;
        const auto id = claude(1).id;
        rig.road->stateChanged(id, AccountState::needsReauth(QStringLiteral("Sign in again.")));
        QCOMPARE(rig.saves, 1);
        // Turning notices on posts nothing until a good snapshot re-armed it.
        rig.settings.alerts.notifiesReauth = true;
        rig.road->stateChanged(id, AccountState::needsReauth(QStringLiteral("Sign in again.")));
        QTest::qWait(50);
        QCOMPARE(rig.posted().size(), 0);
        // A successful snapshot clears the memory of the notice, so the next needsReauth counts as
        // new.
        rig.record(session(claude(1), 10, start));
        rig.road->stateChanged(id, AccountState::needsReauth(QStringLiteral("Sign in again.")));
        QTRY_COMPARE(rig.posted().size(), 1);
    }

    void otherStatesPostAndSaveNothing_data()
    {
        QTest::addColumn<AccountState>("state");
        QTest::newRow("failed") << AccountState::failed(QStringLiteral("HTTP 500"), start + 60);
        QTest::newRow("idle") << AccountState::idle();
        QTest::newRow("refreshing") << AccountState::refreshing();
        QTest::newRow("ok") << AccountState::ok();
    }
    void otherStatesPostAndSaveNothing()
    {
        QFETCH(AccountState, state);
        RoadRig rig;
        rig.road->stateChanged(claude(1).id, state);
        QTest::qWait(20);
        QCOMPARE(rig.posted().size(), 0);
        QCOMPARE(rig.saves, 0);
    }

    // Opening needs both conditions: popover closed and an item to attach it to.
    void clicksOpenThePopoverOnlyWhenClosedWithAnItem_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("item");
        QTest::addColumn<bool>("opens");
        QTest::newRow("closed, item shown") << false << true << true;
        QTest::newRow("already open") << true << true << false;
        QTest::newRow("no item") << false << false << false;
    }
    void clicksOpenThePopoverOnlyWhenClosedWithAnItem()
    {
        QFETCH(bool, shown);
        QFETCH(bool, item);
        QFETCH(bool, opens);
        RoadRig rig;
        rig.popoverShown = shown;
        if (item)
            rig.bar.createItem(QStringLiteral("A"));
        // Through the notifier, as the desktop reports a click.
        rig.notifications.notifier->onOpen = [&rig](const QString &id) { rig.road->notificationClicked(id); };
        rig.notifications.fake->click(AppUI::AlertMessage::thresholdId(claude(1).id, UsageCore::MetricID::claudeSession()));
        // When no toggle is expected this passes at once, so the count is compared again after a
        // wait to catch a late or repeated one.
        QTRY_COMPARE(rig.toggled.size(), opens ? 1 : 0);
        QTest::qWait(20);
        QCOMPARE(rig.toggled.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(rig.toggled.first(), static_cast<Platform::StatusItem *>(rig.bar.items().first()));
    }

    // The update id never toggles the popover, even with an item in the bar and no updater to
    // start.
    void updateClickStartsTheCheckOnlyWithAnUpdater()
    {
        RoadRig rig;
        rig.bar.createItem(QStringLiteral("A"));
        rig.road->notificationClicked(QStringLiteral("update-available"));
        QCOMPARE(rig.toggled.size(), 0);
        CountingUpdater updater;
        rig.updater = &updater;
        rig.road->notificationClicked(QStringLiteral("update-available"));
        QCOMPARE(updater.checks, 1);
        QCOMPARE(rig.toggled.size(), 0);
    }

    void testNotificationListsTheThresholds_data()
    {
        QTest::addColumn<QList<double>>("thresholds");
        QTest::addColumn<QString>("body");
        QTest::newRow("defaults") << QList<double>{75, 90, 95}
                                  << QStringLiteral("You'll hear about limits passing 75%, 90%, 95%.");
        QTest::newRow("one") << QList<double>{50} << QStringLiteral("You'll hear about limits passing 50%.");
        QTest::newRow("none") << QList<double>{} << QStringLiteral("You'll hear about limits passing .");
    }
    // The test notification is posted with alerts switched off and touches no alert state. A sound
    // setting of nullopt must arrive as Sound::none.
    void testNotificationListsTheThresholds()
    {
        QFETCH(QList<double>, thresholds);
        QFETCH(QString, body);
        RoadRig rig;
        rig.settings.alerts.thresholds = thresholds;
        rig.settings.alerts.isEnabled = false;
        rig.settings.alerts.sound = std::nullopt;
        rig.road->postTestNotification();
        QTRY_COMPARE(rig.posted().size(), 1);
        QCOMPARE(rig.posted().first().id, QStringLiteral("test"));
        QCOMPARE(rig.posted().first().title, QStringLiteral("Tallybird notifications work"));
        QCOMPARE(rig.posted().first().body, body);
        QCOMPARE(rig.posted().first().sound, Platform::NotificationRequest::Sound::none);
        QCOMPARE(rig.saves, 0);
    }
};

// Supplies main with an application object, whose event loop the waits above rely on. The moc
// include has to follow because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(SnapshotRoadTest)
#include "tst_SnapshotRoad.moc"
