#include "flows/AutoStartDriver.h"
#include "RoadTestSupport.h"

#include "UsageCore/Clock.h"
#include "UsageEngine/UsageStore.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QTest>

using namespace RoadTestSupport;
namespace AutoStart = ClaudeCodeIntegration::AutoStart;

namespace {

// 07:00 UTC on Thursday 2026-01-01.
constexpr UsageCore::Timestamp seven = start + 7 * 3600;

// Stands in for claude: records each run and ends it at once, or when
// released.
class FakeClaude : public QObject {
    Q_OBJECT
public:
    QList<std::optional<QString>> folders;
    // When set, a run stays suspended until release(). Set it before starting the run, as it is
    // read once, right after the folder is recorded.
    bool hold = false;
    AutoStart::Outcome outcome = AutoStart::Outcome::started();
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

// The parameters are taken by value because a coroutine may outlive its caller's arguments while
// it is suspended.
QCoro::Task<AutoStart::Outcome> fakeRun(QPointer<FakeClaude> fake, std::optional<QString> folder,
                                        UsageCore::Duration timeout)
{
    Q_ASSERT(timeout == 90);
    // Recorded before any suspension, so a test can see that a run began while it is still held.
    fake->folders.append(folder);
    if (fake->hold)
        co_await qCoro(fake.data(), &FakeClaude::released);
    // Read after the wait, so an outcome changed during a held run is the one returned.
    co_return fake->outcome;
}

// The callbacks capture `this` and the driver holds a pointer to `store`, so the rig must stay
// where it was built. `driver` is declared after the store, state and fake, and is therefore
// destroyed before them.
struct DriverRig {
    std::shared_ptr<UsageCore::ManualClock> clock = std::make_shared<UsageCore::ManualClock>(seven);
    UsageEngine::UsageStore store{{claude(1)}};
    ClaudeCodeIntegration::ClaudeCodeState state;
    int changes = 0;
    bool starting = false;
    QList<bool> startingLog;
    std::optional<QString> status;
    int refreshes = 0;
    FakeClaude fakeClaude;
    std::unique_ptr<App::AutoStartDriver> driver;
    const QTimeZone zone{QByteArrayLiteral("UTC")};
    const QLocale locale{QLocale::English, QLocale::UnitedStates};

    DriverRig()
    {
        state.autoStart.isEnabled = true;
        // Minutes after midnight: 420 is 7 * 60, the same moment as `seven` in the rig's UTC zone.
        state.autoStart.times = {420};
        state.autoStart.account = claude(1).id;
        App::AutoStartDriver::Services services;
        services.store = &store;
        services.clock = clock;
        // Returns the current state on each call, so a test can change `state` after the driver
        // was built.
        services.claudeCode = [this] { return state; };
        services.changeClaudeCode = [this](const ClaudeCodeIntegration::ClaudeCodeState &next) {
            state = next;
            ++changes;
        };
        services.setAutoStarting = [this](bool on) {
            starting = on;
            // The log keeps repeated values, which `starting` alone would hide.
            startingLog.append(on);
        };
        services.setStatus = [this](const std::optional<QString> &text) { status = text; };
        services.refresh = [this] { ++refreshes; };
        QPointer<FakeClaude> fake(&fakeClaude);
        services.run = [fake](std::optional<QString> folder, UsageCore::Duration timeout) {
            return fakeRun(fake, std::move(folder), timeout);
        };
        services.zone = zone;
        services.locale = locale;
        driver = std::make_unique<App::AutoStartDriver>(services);
    }

    QString time(UsageCore::Timestamp at) const { return App::AutoStartDriver::shortTime(at, zone, locale); }
    void idleWindow(const UsageEngine::Account &account, double used = 0)
    {
        // The window resets an hour after the rig's current time, so set the clock first if that
        // matters. A `used` above 0 turns it into a running window, as the 12 percent row below
        // does.
        store.record(session(account, used, clock->now(), clock->now() + 3600));
    }
};

} // namespace

class AutoStartDriverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortTimeIsTheLocaleTimeAlone()
    {
        // The 59 extra seconds must be dropped and not rounded up to 7:01.
        const QString text = App::AutoStartDriver::shortTime(seven + 59, QTimeZone(QByteArrayLiteral("UTC")),
                                                             QLocale(QLocale::English, QLocale::UnitedStates));
        // Only the two ends are checked, since the space before AM may be an ordinary or a narrow
        // no-break one, depending on the locale data.
        QVERIFY2(text.startsWith(QLatin1String("7:00")) && text.endsWith(QLatin1String("AM")), qPrintable(text));
        QCOMPARE(App::AutoStartDriver::shortTime(seven, QTimeZone(QByteArrayLiteral("UTC")),
                                                 QLocale(QLocale::German, QLocale::Germany)),
                 QStringLiteral("07:00"));
    }

    void scheduledTimeRunsOnceAndRefreshesFiveSecondsLater()
    {
        DriverRig rig;
        rig.idleWindow(claude(1));
        // Half a minute early, at 06:59:30, nothing is due and the time isn't used up.
        rig.clock->set(seven - 30);
        rig.driver->checkSchedule();
        QCOMPARE(rig.changes, 0);
        QVERIFY(rig.fakeClaude.folders.isEmpty());

        rig.clock->set(seven);
        QElapsedTimer elapsed;
        elapsed.start();
        rig.driver->checkSchedule();
        // The time is used up first, then claude runs in Claude Code's
        // default folder (the only account has no launcher).
        QCOMPARE(rig.changes, 1);
        QCOMPARE(rig.state.autoStart.lastRun, std::optional<UsageCore::Timestamp>(seven));
        QCOMPARE(rig.fakeClaude.folders, (QList<std::optional<QString>>{std::nullopt}));
        // The fake ends at once, so the flag has gone on and off again before checkSchedule()
        // returns.
        QCOMPARE(rig.startingLog, (QList<bool>{true, false}));
        QCOMPARE(rig.status, std::optional<QString>(QStringLiteral("Started at %1.").arg(rig.time(seven))));
        // The refresh must not come with the end of the run; it follows about five seconds later.
        QCOMPARE(rig.refreshes, 0);

        // Later ticks leave the used-up time alone.
        rig.clock->set(seven + 30);
        // Both ticks are past 07:00, but lastRun already covers that time, so neither the run
        // count nor `changes` moves.
        rig.driver->checkSchedule();
        rig.clock->set(seven + 1800);
        rig.driver->checkSchedule();
        QCOMPARE(rig.fakeClaude.folders.size(), 1);
        QCOMPARE(rig.changes, 1);

        QTRY_COMPARE_WITH_TIMEOUT(rig.refreshes, 1, 8000);
        // 4750 ms is five seconds less five percent, the tolerance of Qt's coarse timers. Without
        // this lower bound a refresh that came at once would pass too.
        QVERIFY2(elapsed.elapsed() >= 4750, qPrintable(QString::number(elapsed.elapsed())));
        // Leaves room for a second refresh to show up, so the next line proves there was just one.
        QTest::qWait(300);
        QCOMPARE(rig.refreshes, 1);
    }

    void runningWindowOrNoWindowIsSkipped_data()
    {
        QTest::addColumn<std::optional<double>>("used");
        QTest::addColumn<QString>("format");
        QTest::newRow("no snapshot") << std::optional<double>() << QStringLiteral(
                                            "Skipped at %1: this plan reports no 5-hour window.");
        QTest::newRow("running") << std::optional<double>(12)
                                 << QStringLiteral("Skipped at %1: the 5-hour window was already running.");
    }
    void runningWindowOrNoWindowIsSkipped()
    {
        QFETCH(std::optional<double>, used);
        QFETCH(QString, format);
        DriverRig rig;
        if (used)
            rig.idleWindow(claude(1), *used);
        // Ninety seconds late the time is still due, and both the message and lastRun carry the
        // moment of the check, not 07:00:00.
        rig.clock->set(seven + 90);
        rig.driver->checkSchedule();
        QCOMPARE(rig.status, std::optional<QString>(format.arg(rig.time(seven + 90))));
        QVERIFY(rig.fakeClaude.folders.isEmpty());
        QCOMPARE(rig.state.autoStart.lastRun, std::optional<UsageCore::Timestamp>(seven + 90));
        // A skipped time is used up as well; otherwise each later tick would report the skip
        // again.
        QCOMPARE(rig.changes, 1);
        QTest::qWait(20);
        QCOMPARE(rig.refreshes, 0);
    }

    void noClaudeAccountUsesTheTimeSilently()
    {
        DriverRig rig;
        // Replaces the rig's Claude account with a Codex one, so there is nothing to run claude
        // for. The time is still used up, but no status is set.
        rig.store.setAccounts({codex()});
        rig.driver->checkSchedule();
        QCOMPARE(rig.changes, 1);
        QVERIFY(!rig.status.has_value());
        QVERIFY(rig.fakeClaude.folders.isEmpty());
    }

    void dueTimeWaitsWhileARunIsUnderWay()
    {
        DriverRig rig;
        rig.idleWindow(claude(1));
        // Keeps the first run open, so the schedule check below meets a run under way.
        rig.fakeClaude.hold = true;
        rig.driver->run(std::nullopt, false);
        QVERIFY(rig.driver->isRunning());
        rig.driver->checkSchedule();
        // The due time isn't marked as used, which leaves it for a check after the run has ended.
        QCOMPARE(rig.changes, 0);
        rig.fakeClaude.hold = false;
        rig.fakeClaude.release();
        QTRY_VERIFY(!rig.driver->isRunning());
        // The manual run left lastRun alone; the time is still due.
        QVERIFY(!rig.state.autoStart.lastRun.has_value());
        rig.driver->checkSchedule();
        QCOMPARE(rig.changes, 1);
        // One run by hand and one from the schedule.
        QCOMPARE(rig.fakeClaude.folders.size(), 2);
    }

    void startingStaysOnUntilEveryRunEnded()
    {
        DriverRig rig;
        rig.fakeClaude.hold = true;
        rig.driver->run(std::nullopt, false);
        rig.driver->run(std::nullopt, false);
        QCOMPARE(rig.fakeClaude.folders.size(), 2);
        QVERIFY(rig.starting);
        // One release ends both waits here; the flag falls only after the last.
        rig.fakeClaude.release();
        QTRY_VERIFY(!rig.driver->isRunning());
        // Two starts log true twice, the first end logs true because one run remains, and the
        // second end logs false.
        QCOMPARE(rig.startingLog, (QList<bool>{true, true, true, false}));
    }

    void failedRunSaysWhyAndDoesNotRefresh()
    {
        DriverRig rig;
        rig.fakeClaude.outcome = AutoStart::Outcome::failed(QStringLiteral("claude exited with status 1."));
        rig.driver->run(std::nullopt, false);
        QTRY_VERIFY(!rig.driver->isRunning());
        QCOMPARE(rig.status, std::optional<QString>(QStringLiteral("Didn't start: claude exited with status 1.")));
        // Longer than the five seconds after which a successful run refreshes, so a wrongly
        // scheduled refresh would be counted.
        QTest::qWait(5500);
        QCOMPARE(rig.refreshes, 0);
    }

    void accountChoiceAndLauncherFolder()
    {
        DriverRig rig;
        rig.store.setAccounts({claude(1), claude(2)});
        // Two accounts: one without a launcher is not run.
        rig.driver->run(claude(1).id, false);
        QVERIFY(rig.fakeClaude.folders.isEmpty());
        QCOMPARE(rig.status, std::optional<QString>(QStringLiteral("Didn't start: This account has no launcher.")));
        // The refusal comes before the run begins, so the starting flag is never touched.
        QVERIFY(rig.startingLog.isEmpty());

        rig.state.launchers.launchers = {{claude(1).id, QStringLiteral("claude-ada"), QStringLiteral("/home/ada/.claude")},
                                         {claude(2).id, QStringLiteral("claude-bo"), QStringLiteral("/home/ada/.claude-bo")}};
        // Both accounts have launchers now, so the run uses the folder of the account it names.
        rig.driver->run(claude(2).id, false);
        // A configured account that is no longer signed in: the first one.
        rig.driver->run(UsageCore::AccountID(QStringLiteral("6f1c2a3b-0000-4000-8000-0000000000ff")), false);
        // With no account named, the run also ends up in the first account's folder.
        rig.driver->run(std::nullopt, true);
        QTRY_VERIFY(!rig.driver->isRunning());
        QCOMPARE(rig.fakeClaude.folders, (QList<std::optional<QString>>{QStringLiteral("/home/ada/.claude-bo"),
                                                                    QStringLiteral("/home/ada/.claude"),
                                                                    QStringLiteral("/home/ada/.claude")}));
    }

    void weekendIsSkippedWithWeekdaysOnly()
    {
        DriverRig rig;
        rig.idleWindow(claude(1));
        rig.state.autoStart.weekdaysOnly = true;
        // Saturday 2026-01-03, 07:00 UTC.
        rig.clock->set(seven + 2 * 86400);
        rig.driver->checkSchedule();
        // A weekend day leaves lastRun alone, unlike a skipped run on a weekday, which uses the
        // time up.
        QCOMPARE(rig.changes, 0);
        QVERIFY(rig.fakeClaude.folders.isEmpty());
    }
};

QTEST_MAIN(AutoStartDriverTest)
#include "tst_AutoStartDriver.moc"
