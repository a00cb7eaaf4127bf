// Auto-start: when a slot is due, whether the 5-hour window is idle, and
// one run of a fake `claude` (started, exit status, crash, failure to
// start, time-out with a kill), its environment and its working folder.
// test-timeout: 120
#include "ClaudeCodeIntegration/AutoStart.h"
#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "ClaudeCodeIntegration/FolderPath.h"
#include "ClaudeCodeTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace ClaudeCodeIntegration;
using UsageCore::Timestamp;

namespace {

const Timestamp monday = 1740960000; // 2025-03-03T00:00:00Z
// Two days back gives 1740787200, 2025-03-01T00:00:00Z.
const Timestamp saturday = monday - 2 * 86400;

// Counts from midnight UTC, so the results only fit checks made in UTC. For example, at(monday, 7,
// 30, 1) is 1740960000 + 25200 + 1800 + 1 = 1740987001.
Timestamp at(Timestamp day, int hour, int minute, int second = 0)
{
    return day + hour * 3600 + minute * 60 + second;
}

// Times are minutes after midnight: 420 is 07:00 and 430 is 07:10. Without lastRun the schedule
// counts as never run.
AutoStartSettings schedule(QList<int> times, std::optional<Timestamp> lastRun = {}, bool weekdaysOnly = false)
{
    AutoStartSettings settings;
    settings.isEnabled = true;
    settings.times = std::move(times);
    settings.lastRun = lastRun;
    settings.weekdaysOnly = weekdaysOnly;
    return settings;
}

using OptTime = std::optional<Timestamp>;
using OptBool = std::optional<bool>;
using OptWindow = std::optional<UsageCore::UsageWindow>;

UsageCore::UsageWindow window(double percent, std::optional<Timestamp> resetsAt)
{
    UsageCore::UsageWindow w;
    w.usedPercent = percent;
    w.resetsAt = resetsAt;
    return w;
}

} // namespace

// The test table stores its cells through Qt's meta-type system, which has to know the settings
// type before it can be a column.
Q_DECLARE_METATYPE(ClaudeCodeIntegration::AutoStartSettings)

class TestAutoStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void arguments();
    void due_data();
    void due();
    void dueKeepsTimesOfDayAcrossClockChanges();
    void windowIsIdle_data();
    void windowIsIdle();
    void findClaude();
    void run_data();
    void run();
    void environment_data();
    void environment();
};

void TestAutoStart::arguments()
{
    // The order is part of the check, since several options take the argument right after them as
    // their value.
    QCOMPARE(AutoStart::arguments(),
             (QStringList {"-p", "Reply with just: OK", "--model", "haiku", "--tools", "", "--strict-mcp-config",
                           "--disable-slash-commands", "--no-session-persistence", "--settings",
                           "{\"disableAllHooks\":true}"}));
}

void TestAutoStart::due_data()
{
    QTest::addColumn<AutoStartSettings>("settings");
    QTest::addColumn<Timestamp>("now");
    QTest::addColumn<OptTime>("expected");
    const auto seven = schedule({420});
    QTest::newRow("06:59") << seven << at(monday, 6, 59) << OptTime();
    QTest::newRow("07:00") << seven << at(monday, 7, 0) << OptTime(at(monday, 7, 0));
    // A slot stays due for 30 minutes, the last second included: 07:30:00 still gives 07:00, and
    // 07:30:01 in the next row gives nothing.
    QTest::newRow("07:30:00 inclusive") << seven << at(monday, 7, 30) << OptTime(at(monday, 7, 0));
    QTest::newRow("07:30:01") << seven << at(monday, 7, 30, 1) << OptTime();
    // At 07:20 both slots are within their 30 minutes. The later one, 430 (07:10), is chosen
    // although it comes first in the list.
    QTest::newRow("unsorted, later slot wins") << schedule({430, 420}) << at(monday, 7, 20)
                                               << OptTime(at(monday, 7, 10));
    // The latest passed slot is 440 (07:20), by now 35 minutes old, so nothing is due.
    QTest::newRow("latest passed slot too old") << schedule({420, 440}) << at(monday, 7, 55) << OptTime();
    // The run at 07:10:05 covers the 07:10 slot. The 07:00 slot is only 15 minutes old, but must
    // not start a second run.
    QTest::newRow("earlier slot not reconsidered")
        << schedule({420, 430}, at(monday, 7, 10, 5)) << at(monday, 7, 15) << OptTime();
    // A last run at exactly the slot's time counts as done; one second earlier, in the next row,
    // it doesn't.
    QTest::newRow("last run at the slot") << schedule({420}, at(monday, 7, 0)) << at(monday, 7, 5) << OptTime();
    QTest::newRow("last run just before") << schedule({420}, at(monday, 6, 59, 59)) << at(monday, 7, 5)
                                          << OptTime(at(monday, 7, 0));
    QTest::newRow("weekdays only on Saturday") << schedule({420}, {}, true) << at(saturday, 7, 5) << OptTime();
    QTest::newRow("weekdays only on Monday") << schedule({420}, {}, true) << at(monday, 7, 5)
                                             << OptTime(at(monday, 7, 0));
    QTest::newRow("any day on Saturday") << schedule({420}) << at(saturday, 7, 5) << OptTime(at(saturday, 7, 0));
    // Only the switch differs from the 07:00 schedule, which would be due at 07:05.
    AutoStartSettings off = seven;
    off.isEnabled = false;
    QTest::newRow("disabled") << off << at(monday, 7, 5) << OptTime();
    QTest::newRow("no times") << schedule({}) << at(monday, 7, 5) << OptTime();
}

void TestAutoStart::due()
{
    QFETCH(AutoStartSettings, settings);
    QFETCH(Timestamp, now);
    QFETCH(OptTime, expected);
    // Zone and locale are passed in so that the machine's own settings can't change the result.
    QCOMPARE(AutoStart::due(settings, now, QTimeZone::utc(), QLocale(QLocale::English, QLocale::UnitedStates)),
             expected);
}

void TestAutoStart::dueKeepsTimesOfDayAcrossClockChanges()
{
    // 2025-03-09: New York moves from EST to EDT at 02:00; 07:00 EDT is 11:00Z.
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    // This is 2025-03-09T11:00:00Z. Local midnight was still EST, 05:00Z, so adding 420 elapsed
    // minutes to it would give 12:00Z, an hour late. The slot has to be worked out as a time of
    // day on the clock.
    const Timestamp sevenEdt = 1741518000;
    QCOMPARE(AutoStart::due(schedule({420}), sevenEdt + 60, newYork), OptTime(sevenEdt));
    QCOMPARE(AutoStart::due(schedule({420}), sevenEdt - 60, newYork), OptTime());
}

void TestAutoStart::windowIsIdle_data()
{
    QTest::addColumn<OptWindow>("w");
    QTest::addColumn<OptBool>("expected");
    const Timestamp now = at(monday, 12, 0);
    // An empty result means the state can't be told, which differs from false, "in use". The rows
    // below show that usage only counts while the reset still lies ahead: with no reset time or a
    // past one the window is idle even at 50 or 80 %.
    QTest::newRow("no window") << OptWindow() << OptBool();
    QTest::newRow("no reset time") << OptWindow(window(50, std::nullopt)) << OptBool(true);
    QTest::newRow("future reset, unused") << OptWindow(window(0, now + 60)) << OptBool(true);
    QTest::newRow("future reset, 3 %") << OptWindow(window(3, now + 60)) << OptBool(false);
    QTest::newRow("past reset, 80 %") << OptWindow(window(80, now - 60)) << OptBool(true);
}

void TestAutoStart::windowIsIdle()
{
    QFETCH(OptWindow, w);
    QFETCH(OptBool, expected);
    // The same noon as in the table, whose reset times lie 60 seconds before and after it.
    QCOMPARE(AutoStart::windowIsIdle(w, at(monday, 12, 0)), expected);
}

void TestAutoStart::findClaude()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain");
    const QString exe = dir.filePath("exe");
    QVERIFY(ClaudeCodeTest::writeFile(plain, "#!/bin/sh\n"));
    QVERIFY(ClaudeCodeTest::writeFile(exe, "#!/bin/sh\n"));
    FolderPath::makeExecutable(exe);
    // The first three candidates must be passed over: a missing path, a file without the execute
    // bit, and a folder, which does carry that bit and so needs a check of its own.
    QCOMPARE(AutoStart::findClaude({dir.filePath("none"), plain, dir.path(), exe}), std::optional<QString>(exe));
    QVERIFY(!AutoStart::findClaude({plain}));
    const QStringList fixed = AutoStart::claudeCandidates();
    QCOMPARE(fixed, (QStringList {QDir::homePath() + "/.local/bin/claude", "/opt/homebrew/bin/claude",
                                  "/usr/local/bin/claude", "/usr/bin/claude"}));
}

void TestAutoStart::run_data()
{
    QTest::addColumn<QByteArray>("script"); // empty: no claude at all
    QTest::addColumn<double>("timeout");
    QTest::addColumn<AutoStart::Outcome>("expected");
    QTest::addColumn<int>("maxMs");
    using O = AutoStart::Outcome;
    QTest::newRow("started") << QByteArray("#!/bin/sh\nexit 0\n") << 30.0 << O::started() << 10000;
    QTest::newRow("exit status") << QByteArray("#!/bin/sh\nexit 3\n") << 30.0
                                 << O::failed("claude exited with status 3.") << 10000;
    // The shell ends itself with SIGSEGV, and the signal's number, 11, shows up in the message as
    // the status.
    QTest::newRow("crash") << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << 30.0
                           << O::failed("claude exited with status 11.") << 10000;
    // The file exists and is executable but its interpreter doesn't exist, so the failure comes at
    // the start of the process and has a message different from "not found".
    QTest::newRow("failed to start") << QByteArray("#!/nonexistent/interpreter\n") << 30.0
                                     << O::failed("Couldn't run claude.") << 10000;
    QTest::newRow("not found") << QByteArray() << 30.0 << O::failed("The claude command wasn't found.") << 10000;
    // With exec, sleep takes the shell's place and receives the terminate signal itself. The
    // message cuts the seconds down: 0.6 becomes 0.
    QTest::newRow("time-out, terminated") << QByteArray("#!/bin/sh\nexec sleep 30\n") << 0.6
                                          << O::failed("claude didn't finish within 0 seconds.") << 10000;
    // The script ignores TERM, so only the later kill ends it before its loop of 100 sleeps of 0.1
    // s, about 10 s, runs out. Short sleeps leave no long-lived child behind. 1.9 reads as 1,
    // where rounding would give 2.
    QTest::newRow("time-out, killed") << QByteArray("#!/bin/sh\ntrap '' TERM\ni=0\nwhile [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n") << 1.9
                                      << O::failed("claude didn't finish within 1 seconds.") << 10000;
}

void TestAutoStart::run()
{
    QFETCH(QByteArray, script);
    QFETCH(double, timeout);
    QFETCH(AutoStart::Outcome, expected);
    QFETCH(int, maxMs);
    QTemporaryDir dir;
    const QString fake = dir.filePath("bin/claude");
    // Without a script the path is still passed as a candidate, but no file is there.
    if (!script.isEmpty()) {
        QVERIFY(ClaudeCodeTest::writeFile(fake, script));
        FolderPath::makeExecutable(fake);
    }
    // A root of its own, apart from bin, so that the final listing shows nothing but what the run
    // left behind.
    QVERIFY(QDir().mkpath(dir.filePath("tmp")));
    AutoStart::RunEnvironment environment;
    environment.candidates = {fake};
    environment.temporaryRoot = dir.filePath("tmp");
    // Keeps the pause between terminate and kill short for the row that ignores TERM.
    environment.killDelay = 0.4;
    QElapsedTimer timer;
    timer.start();
    const AutoStart::Outcome outcome = QCoro::waitFor(AutoStart::run(std::nullopt, timeout, environment));
    // The text is compared first because a mismatch in it prints readably; the full comparison
    // follows.
    QCOMPARE(outcome.message, expected.message);
    QCOMPARE(outcome, expected);
    QVERIFY(timer.elapsed() < maxMs);
    // The working folder is gone once the run has ended.
    QCOMPARE(QDir(dir.filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestAutoStart::environment_data()
{
    QTest::addColumn<QString>("folder"); // "<none>": no folder; "<default>": ~/.claude
    QTest::addColumn<QString>("expected");
    // The test sets an inherited CLAUDE_CONFIG_DIR, so "unset" means the run took the variable
    // out, not merely that it added none.
    QTest::newRow("none") << "<none>" << "unset";
    QTest::newRow("default folder") << "<default>" << "unset";
    // Folders are matched as text: with a trailing slash the path no longer equals the default,
    // and it is handed over as it stands.
    QTest::newRow("default with a slash") << "<default>/" << "<default>/";
    QTest::newRow("other") << "/x/it's" << "/x/it's";
}

void TestAutoStart::environment()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    const QString defaultFolder = ClaudeSettingsFile::defaultConfigDirectory();
    folder.replace("<default>", defaultFolder);
    expected.replace("<default>", defaultFolder);
    QTemporaryDir dir;
    const QString report = dir.filePath("report.txt");
    const QString fake = dir.filePath("claude");
    // The fake claude reports three lines: the configuration folder, its working folder and its
    // arguments. ${VAR-unset} prints "unset" only if the variable is missing. The report path is
    // quoted because it becomes part of shell text.
    QVERIFY(ClaudeCodeTest::writeFile(
        fake, QStringLiteral("#!/bin/sh\nprintf '%s\\n%s\\n%s\\n' \"${CLAUDE_CONFIG_DIR-unset}\" \"$PWD\" \"$*\" > %1\n")
                  .arg(FolderPath::shellQuoted(report))
                  .toUtf8()));
    FolderPath::makeExecutable(fake);
    AutoStart::RunEnvironment environment;
    environment.candidates = {fake};
    environment.temporaryRoot = dir.path();
    environment.environment.insert("CLAUDE_CONFIG_DIR", "/inherited");
    const auto outcome = QCoro::waitFor(AutoStart::run(
        folder == "<none>" ? std::nullopt : std::optional<QString>(folder), 30, environment));
    QVERIFY(outcome.isStarted());
    const QStringList lines = QString::fromUtf8(ClaudeCodeTest::readFile(report)).split(u'\n');
    QCOMPARE(lines.value(0), expected);
    QVERIFY(QFileInfo(lines.value(1)).fileName().startsWith("countwren-autostart-"));
    // "$*" joins the arguments with single spaces, hence the same join on this side.
    QCOMPARE(lines.value(2), AutoStart::arguments().join(u' '));
    // The script saw the folder as its working folder, so it existed during the run and must be
    // removed by the end.
    QVERIFY(!QFileInfo::exists(lines.value(1)));
}

QTEST_GUILESS_MAIN(TestAutoStart)
#include "tst_AutoStart.moc"
