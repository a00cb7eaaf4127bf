// The usage history store: the recording rule, the file and its failures,
// compaction, removal, queries, and the worker thread.
// test-timeout: 120
#include "NotAFile.h"
#include "ShortWrite.h"
#include "SameSample.h"
#include "TestEnvironment.h"

#include "UsageEngine/HistoryCore.h"
#include "UsageEngine/HistoryLine.h"
#include "UsageEngine/HistoryStore.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"
#include "UsageCore/Log.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/MoneyAmount.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageCore/UsageWindow.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstring>

#include <cmath>
#include <limits>
#include <unistd.h>

using namespace UsageEngine;
using namespace UsageCore;

// Exercises the usage history from the recording rule down to the bytes on disk and up to the
// worker thread. Most slots drive HistoryCore directly on the test thread: snapshot() wraps
// readings, record() takes them in, and the result is checked in memory, in the file and often in
// a second core that loads the same file. Failures are brought about by ShortOfRoom, permissions
// or odd file kinds, and LogCapture collects what the history then logs. The last slots use
// HistoryStore, whose calls return futures and run in order on its own thread. Each test function
// and data row gets a new folder from init().
Q_DECLARE_METATYPE(std::optional<double>)

using SameSample::identical;

namespace {

const AccountID kAccount(QStringLiteral("6f1c2a4e-93b5-4d7e-8a21-0c5f3e9b7d42"));
const AccountID kOther(QStringLiteral("0b7e4c1d-2f6a-4e83-9d15-7a3c8e2f1b60"));
const MetricID kSession(QStringLiteral("claude.session"));
const MetricID kWeekly(QStringLiteral("claude.weekly"));
const MetricID kOpus(QStringLiteral("claude.weekly.model:opus"));
constexpr Timestamp t0 = 1741000000;

MetricReading window(const MetricID &metric, double percent, std::optional<Timestamp> resetsAt = std::nullopt,
                     bool stale = false)
{
    // The fetch time is left unset here; snapshot() stamps it, so one reading can be used at any
    // moment.
    MetricReading reading;
    reading.metric = metric;
    reading.value = UsageWindow{percent, resetsAt, std::nullopt};
    reading.source = SourceID(QStringLiteral("claude.oauthUsage"));
    reading.isStale = stale;
    return reading;
}

MetricReading money(const MetricID &metric)
{
    MetricReading reading;
    reading.metric = metric;
    MoneyAmount amount;
    amount.currency = QStringLiteral("USD");
    amount.isEnabled = true;
    // The value is an amount and not a UsageWindow, so there is no percent that the history could
    // record.
    reading.value = amount;
    reading.source = SourceID(QStringLiteral("claude.oauthUsage"));
    return reading;
}

UsageSnapshot snapshot(Timestamp at, const QList<MetricReading> &readings, const AccountID &account = kAccount)
{
    // Works on a copy because the fetch times must equal the snapshot's own time, which the
    // callers use as the expected sample date.
    QList<MetricReading> stamped = readings;
    for (MetricReading &r : stamped)
        r.fetchedAt = at;
    return UsageSnapshot(account, ProviderID::claude, std::nullopt, stamped, at);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one, which some tests
    // expect.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed check returns from this helper only. The caller goes on, but QTest has already
    // marked the test as failed.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray line(const UsageSample &s)
{
    QByteArray out;
    // A sample with a non-finite number gives an empty result, since appendTo() then adds nothing.
    HistoryLine::appendTo(out, s);
    return out;
}

// Lines of a few series taking turns unevenly, in the writer's own form;
// some accounts begin with others ("acct", "acct-2").
QByteArray busyLines(int count, double from)
{
    static const QStringList accounts = {QStringLiteral("acct"), QStringLiteral("acct-2"), kAccount.rawValue,
                                         QStringLiteral("x")};
    static const QStringList metrics = {QStringLiteral("claude.session"), QStringLiteral("claude.weekly"),
                                        QStringLiteral("claude.weekly.model:opus")};
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        // Dates rise with i while accounts, metrics and reset times change at different rates. For
        // i = 5 the date is from + 2.75, the account index 35 / 3 % 4 = 3 ("x"), the metric index
        // 5 / 4 = 1 (weekly), the percent 18.5 and the reset time 1741018000.
        const UsageSample s{from + i * 0.5 + (i % 3) * 0.125, AccountID(accounts[(i * 7 / 3) % accounts.size()]),
                            MetricID(metrics[(i / 4) % metrics.size()]), double((i * 37) % 1000) / 10.0,
                            i % 2 ? std::optional<Timestamp>(1741018000 + (i / 100) * 18000) : std::nullopt};
        HistoryLine::appendTo(out, s);
    }
    return out;
}

// Collects the history log lines while alive.
class LogCapture {
public:
    LogCapture()
    {
        // The list is shared by all captures, so a new one first drops what an earlier one
        // collected.
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    // Puts the earlier handler back, so captures must end in the reverse order of their start.
    // Here each one ends with its scope.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList lines() { return s_lines; }

private:
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // Messages of other categories are swallowed while a capture lives. The category pointer
        // may be null and is tested first.
        if (context.category && QByteArray(context.category) == QByteArray(lcHistory().categoryName()))
            s_lines.append(message);
    }
    // Static because a Qt message handler is a plain function without an object. The list has no
    // lock, which is enough while the capturing tests call HistoryCore on their own thread.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// The entries of a folder, hidden ones included.
QStringList entries(const QString &folder)
{
    // System adds entries such as FIFOs and broken symlinks, and Hidden adds dot files, so a
    // temporary file left behind would show up too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// `count` lines, one every `step` seconds from `from`, of two series.
QList<UsageSample> history(int count, Timestamp from, Duration step)
{
    QList<UsageSample> samples;
    // Even positions are weekly samples and odd ones session samples, each with a reset time five
    // hours after its date.
    for (int i = 0; i < count; ++i)
        samples.append({from + i * step, kAccount, i % 2 ? kSession : kWeekly, double(i % 100) + 0.5,
                        from + i * step + 18000});
    return samples;
}

// A snapshot with `count` window readings of made-up metrics.
UsageSnapshot manyWindows(Timestamp at, int count)
{
    QList<MetricReading> readings;
    // Each metric name is different, so with an empty history every reading is the first of its
    // series and gets recorded.
    for (int i = 0; i < count; ++i)
        readings.append(window(MetricID(QStringLiteral("claude.limit:model-%1").arg(i)), i + 0.25, at + 18000));
    return snapshot(at, readings);
}

// How a test runs out of room: a tiny tmpfs (where this process may mount
// one) or a file size limit.
enum class Shortage { smallDisk, sizeLimit };

} // namespace

// Has to stand at global scope and after the enum, because it specialises a Qt template. That is
// why the unnamed namespace is closed above and opened again below.
Q_DECLARE_METATYPE(Shortage)

namespace {

void addShortageRows()
{
    QTest::addColumn<Shortage>("shortage");
    QTest::newRow("full tmpfs") << Shortage::smallDisk;
    QTest::newRow("file size limit") << Shortage::sizeLimit;
}

// A folder for the history file that runs out of room on request, the way
// the row chose: the tmpfs fills up, or files may not grow beyond a size.
class ShortOfRoom {
public:
    // The SmallDisk object is made for both rows, but its folder is used in the smallDisk row
    // alone.
    ShortOfRoom(Shortage shortage, const QString &ordinaryFolder)
        : m_shortage(shortage)
        , m_disk(64 << 10)
        , m_folder(shortage == Shortage::smallDisk ? m_disk.path() : ordinaryFolder)
    {
    }

    // Why the row cannot run here; empty when it can.
    QString unavailable() const
    {
        // A row that cannot have its tmpfs is to be skipped, not failed, so the caller must ask
        // this before using the folder.
        if (m_shortage == Shortage::smallDisk && !m_disk.isValid())
            return QStringLiteral("no tmpfs here (%1); the file size limit row covers it").arg(m_disk.error());
        return {};
    }
    const QString &folder() const { return m_folder; }
    QString path() const { return m_folder + QStringLiteral("/history.jsonl"); }
    // What a write that found no room says.
    QString reason() const
    {
        // These are the system's own texts for ENOSPC and EFBIG, the two errors a write gives in
        // the two rows.
        return m_shortage == Shortage::smallDisk ? QStringLiteral("No space left on device")
                                                 : QStringLiteral("File too large");
    }

    // From now on no file grows: the disk is full, or no file may pass
    // `bytes` until lift(). False when the disk could not be filled.
    [[nodiscard]] bool starve(rlim_t bytes)
    {
        // The size in bytes has no meaning for this row: the filler file takes up whatever room is
        // left.
        if (m_shortage == Shortage::smallDisk)
            return m_disk.fill(QStringLiteral("filler")) > 0;
        // The limit lasts as long as this object, that is until lift() or the end of the
        // ShortOfRoom.
        m_limit = std::make_unique<ShortWrite::FileSizeLimit>(bytes);
        return true;
    }
    // Ends the size limit (the test's own files obey it too); a full disk
    // stays full until makeRoom().
    void lift() { m_limit.reset(); }
    // In the size limit row there is no filler file, so the call does nothing there and tests can
    // make it for both rows.
    void makeRoom() const { QFile::remove(m_folder + QStringLiteral("/filler")); }

private:
    Shortage m_shortage;
    // Must be declared before m_folder: members are initialised in the order of declaration, and
    // m_folder may take its value from m_disk.path().
    ShortWrite::SmallDisk m_disk;
    QString m_folder;
    std::unique_ptr<ShortWrite::FileSizeLimit> m_limit;
};

UsageSnapshot twoWindows()
{
    return snapshot(t0, {window(kSession, 1), window(kWeekly, 2)});
}

// Awaits the store the way the application does; tells whether it resumed on
// the thread that awaited.
QCoro::Task<std::pair<QList<MetricRef>, bool>> recordAndList(HistoryStore *store)
{
    UsageSnapshot first = twoWindows();
    co_await store->record(first);
    // With the default retention nothing is older than the cut-off, so both series are still there
    // for the next call.
    co_await store->compact(t0 + 10);
    QList<MetricRef> refs = co_await store->series();
    // Looked up after the last co_await, so it tells where the coroutine went on, not where it
    // began.
    co_return std::make_pair(refs, QThread::currentThread() == qApp->thread());
}

} // namespace

class HistoryStoreTest : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    // The history file of the running test. init() sets it anew, and the file does not exist until
    // a test writes it.
    QString m_path;

private Q_SLOTS:
    // QTest calls this before each test function and before each data row, so no file carries over
    // from one to the next.
    void init()
    {
        delete m_dir;
        m_dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/history-test-XXXXXX"));
        QVERIFY(m_dir->isValid());
        // The data folder does not exist yet: the first append makes it.
        m_path = m_dir->filePath(QStringLiteral("Tallybird/history.jsonl"));
    }

    // init() deletes the folder of the run before, which leaves just the last one for here.
    void cleanupTestCase() { delete m_dir; }

    void recordingRule_data()
    {
        QTest::addColumn<double>("previousPercent");
        QTest::addColumn<std::optional<double>>("previousReset");
        QTest::addColumn<double>("percent");
        QTest::addColumn<std::optional<double>>("reset");
        QTest::addColumn<double>("after");
        QTest::addColumn<bool>("recorded");

        const std::optional<double> none;
        // The old reset lies 600 s after the first reading. The rows at 599, 600 and 700 s thus
        // stand just before, at and after it, all short of the 1800 s heartbeat, so the reset rule
        // alone decides.
        const double reset = t0 + 600;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("unchanged, 1799 s later") << 40.0 << none << 40.0 << none << 1799.0 << false;
        QTest::newRow("unchanged, 1800 s later") << 40.0 << none << 40.0 << none << 1800.0 << true;
        QTest::newRow("changed by 0.1") << 40.0 << none << 40.1 << none << 1.0 << true;
        QTest::newRow("changed, same time") << 40.0 << none << 39.0 << none << 0.0 << true;
        // NaN compares unequal even to itself, so each such reading counts as a change.
        QTest::newRow("not a number is always new") << nan << none << nan << none << 1.0 << true;
        QTest::newRow("reset moved 3 h, at old reset")
            << 40.0 << std::optional<double>(reset) << 40.0 << std::optional<double>(reset + 3 * 3600) << 600.0
            << true;
        QTest::newRow("reset moved 3 h, before old reset")
            << 40.0 << std::optional<double>(reset) << 40.0 << std::optional<double>(reset + 3 * 3600) << 599.0
            << false;
        QTest::newRow("reset moved exactly 60 s")
            << 40.0 << std::optional<double>(reset) << 40.0 << std::optional<double>(reset + 60) << 700.0 << false;
        // A move of 60 s still counts as wandering; 61 s does not. It must also be a move forward,
        // as the row with an earlier reset shows.
        QTest::newRow("reset moved 61 s") << 40.0 << std::optional<double>(reset) << 40.0
                                          << std::optional<double>(reset + 61) << 700.0 << true;
        QTest::newRow("reset moved earlier") << 40.0 << std::optional<double>(reset) << 40.0
                                             << std::optional<double>(reset - 7200) << 700.0 << false;
        QTest::newRow("reset newly known") << 40.0 << none << 40.0 << std::optional<double>(reset) << 1799.0
                                           << false;
        QTest::newRow("reset newly known, heartbeat")
            << 40.0 << none << 40.0 << std::optional<double>(reset) << 1800.0 << true;
        QTest::newRow("reset lost") << 40.0 << std::optional<double>(reset) << 40.0 << none << 700.0 << false;
        // The elapsed time is negative and so below the heartbeat. An unchanged reading is not
        // recorded, however far the clock went back.
        QTest::newRow("clock set back") << 40.0 << none << 40.0 << none << -5000.0 << false;
    }

    void recordingRule()
    {
        QFETCH(double, previousPercent);
        QFETCH(std::optional<double>, previousReset);
        QFETCH(double, percent);
        QFETCH(std::optional<double>, reset);
        QFETCH(double, after);
        QFETCH(bool, recorded);

        HistoryCore core(m_path, HistoryStore::defaultRetention);
        core.record(snapshot(t0, {window(kSession, previousPercent, previousReset)}));
        core.record(snapshot(t0 + after, {window(kSession, percent, reset)}));
        // The start time -1e300 lies before any date used here, so the query returns the whole
        // history, including samples dated before t0.
        const auto samples = core.samples(std::nullopt, std::nullopt, -1e300);
        // In the NaN row memory holds two samples while the file holds none, because the writer
        // leaves out numbers that are not finite. The check on the file below allows for that.
        QCOMPARE(samples.size(), recorded ? 2 : 1);
        // The file holds exactly what memory holds.
        QCOMPARE(HistoryCore(m_path, HistoryStore::defaultRetention).samples(std::nullopt, std::nullopt, -1e300).size(),
                 recorded && std::isfinite(percent) ? 2 : (std::isfinite(previousPercent) ? 1 : 0));
    }

    void firstReadingIsRecordedEvenAtZero()
    {
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        core.record(snapshot(t0, {window(kSession, 0)}));
        // Zero must not be taken for no change: without an earlier sample of the series there is
        // nothing to compare with.
        QCOMPARE(core.samples(kAccount, kSession, t0).size(), 1);
    }

    // Counting from the last reading seen instead would put t0 + 1800 just one second after the
    // one before it, and a steady percent would never be recorded again.
    void heartbeatCountsFromLastRecordedSample()
    {
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        core.record(snapshot(t0, {window(kSession, 10)}));
        core.record(snapshot(t0 + 1000, {window(kSession, 10)}));  // not recorded
        core.record(snapshot(t0 + 1799, {window(kSession, 10)}));  // not recorded
        core.record(snapshot(t0 + 1800, {window(kSession, 10)}));  // heartbeat
        core.record(snapshot(t0 + 2800, {window(kSession, 10)}));  // 1000 s after it: not recorded
        const auto samples = core.samples(std::nullopt, std::nullopt, -1e300);
        QCOMPARE(samples.size(), 2);
        QCOMPARE(samples[1].date, t0 + 1800);
    }

    void firstBatchCreatesFolderAndFile()
    {
        LogCapture log;
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        QVERIFY(core.samples(std::nullopt, std::nullopt, -1e300).isEmpty());
        // Loading and querying leave the disk untouched. The folder appears only when there is
        // something to write.
        QVERIFY(!QFileInfo::exists(QFileInfo(m_path).path()));
        // Readings in display order; money and stale readings are left out.
        core.record(snapshot(t0, {window(kOpus, 5, t0 + 86400), money(MetricID(QStringLiteral("claude.extra"))),
                                  window(kWeekly, 33.5, t0 + 86400.5), window(kSession, 12, t0 + 10000),
                                  window(MetricID(QStringLiteral("claude.limit:x")), 1, std::nullopt, true)}));
        QCOMPARE(readAll(m_path), TestEnvironment::readFixture(QStringLiteral("UsageEngine/history/first-batch.jsonl")));
        // The mask 0x0077 selects the bits of the group and of others, so the new folder must be
        // closed to everyone but its owner.
        QCOMPARE(QFileInfo(QFileInfo(m_path).path()).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(log.lines().isEmpty());
    }

    void moneyAndStaleOnlyWriteNothing()
    {
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        core.record(snapshot(t0, {money(MetricID(QStringLiteral("claude.extra"))), window(kSession, 50, std::nullopt, true)}));
        core.record(snapshot(t0, {}));
        // Neither a batch with nothing to record nor an empty one may leave an empty file behind.
        QVERIFY(!QFileInfo::exists(m_path));
        QVERIFY(core.samples(std::nullopt, std::nullopt, -1e300).isEmpty());
    }

    void unchangedReadingsLeaveTheFileAlone()
    {
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        core.record(snapshot(t0, {window(kSession, 10), window(kWeekly, 20)}));
        const QByteArray before = readAll(m_path);
        const QDateTime modified = QFileInfo(m_path).lastModified();
        // Without the pause a rewrite with the same bytes could get the same time stamp and go
        // unnoticed.
        QTest::qWait(20);
        core.record(snapshot(t0 + 600, {window(kSession, 10), window(kWeekly, 20)}));
        QCOMPARE(readAll(m_path), before);
        QCOMPARE(QFileInfo(m_path).lastModified(), modified);
    }

    void unreadableLinesAreSkippedAndCounted()
    {
        QDir().mkpath(QFileInfo(m_path).path());
        const UsageSample a{t0, kAccount, kSession, 10, std::nullopt};
        const UsageSample b{t0 + 60, kAccount, kSession, 20, t0 + 999};
        // Of the five lines, two samples and the one with a null reset load. The blank line is
        // passed over without being counted, so the two unreadable ones are the text and the date
        // given as a string.
        writeAll(m_path, line(a) + "\n" + "not json\n" + line(b)
                             + R"({"account":"x","date":"2025-03-01T14:05:00Z","metric":"m","usedPercent":1})" "\n"
                             + R"({"account":"x","date":5,"metric":"m","resetsAt":null,"usedPercent":1})" "\n");
        LogCapture log;
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        const auto samples = core.samples(std::nullopt, std::nullopt, -1e300);
        QCOMPARE(log.lines(), QStringList{QStringLiteral("History: skipped 2 unreadable lines")});
        QCOMPARE(samples.size(), 3);
        // The sample dated 5 stands last in the file but comes first in memory, since loading
        // sorts by date.
        QCOMPARE(samples[0].date, 5.0);
        QVERIFY(!samples[0].resetsAt);
        QCOMPARE(samples[1], a);
        QCOMPARE(samples[2], b);
    }

    void linesAreSortedStablyAndLastFollowsTheFile()
    {
        QDir().mkpath(QFileInfo(m_path).path());
        // File order: 30 (t0+100), 10 (t0), 20 (t0): the key's last line is
        // the 20 % one although the 30 % one is newer.
        const UsageSample late{t0 + 100, kAccount, kSession, 30, std::nullopt};
        const UsageSample first{t0, kAccount, kSession, 10, std::nullopt};
        const UsageSample second{t0, kAccount, kSession, 20, std::nullopt};
        writeAll(m_path, line(late) + line(first) + line(second));
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        // The two samples at t0 must keep their file order, 10 before 20, which takes a stable
        // sort.
        QCOMPARE(core.samples(std::nullopt, std::nullopt, -1e300), (QList<UsageSample>{first, second, late}));
        // 20 % again, 200 s later: compared with the 20 % sample, not recorded.
        core.record(snapshot(t0 + 200, {window(kSession, 20)}));
        QCOMPARE(core.samples(std::nullopt, std::nullopt, -1e300).size(), 3);
        // Now 30 differs from the last line's 20 and is recorded. Compared with the newest sample
        // by date, which is 30, it would have been dropped.
        core.record(snapshot(t0 + 300, {window(kSession, 30)}));
        QCOMPARE(core.samples(std::nullopt, std::nullopt, -1e300).size(), 4);
    }

    // Many series taking turns: each one's last line in the file is what a
    // new reading is compared with, also where sorting moves it.
    void lastLineOfEverySeriesAmongMany()
    {
        QDir().mkpath(QFileInfo(m_path).path());
        constexpr int series = 700;
        QList<UsageSample> lines;
        // The first pass writes 1 % from t0 + 1000 on, the second 2 % from t0 on. By file order
        // the last value of each series is 2, by date it would be 1.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < series; ++i) {
                // The second pass is older than the first but comes later.
                lines.append({t0 + (pass == 0 ? 1000 : 0) + i * 0.5, i % 3 ? kAccount : kOther,
                              MetricID(QStringLiteral("claude.limit:m%1").arg(i)), double(pass + 1), std::nullopt});
            }
        }
        writeAll(m_path, HistoryLine::lines(lines));
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        core.loadIfNeeded();
        QCOMPARE(core.size(), 2 * series);
        // A snapshot belongs to one account, so the readings are split between two of them by the
        // same i % 3 rule that made the lines.
        for (const AccountID &account : {kAccount, kOther}) {
            QList<MetricReading> readings;
            for (int i = 0; i < series; ++i) {
                if ((i % 3 ? kAccount : kOther) == account)
                    readings.append(window(MetricID(QStringLiteral("claude.limit:m%1").arg(i)), 2));
            }
            // At most 1400 s after the second pass, so the heartbeat is not due and 2 % counts as
            // unchanged. A core that had kept the first pass as the last value would add samples
            // here.
            core.record(snapshot(t0 + 1400, readings, account));
        }
        QCOMPARE(core.size(), 2 * series);
        QCOMPARE(core.series().size(), series);
    }

    // A power loss while appending leaves a cut-off last line: every complete
    // line loads, and the next append starts on a line of its own.
    void cutOffLastLineIsEndedBeforeTheNextAppend()
    {
        QDir().mkpath(QFileInfo(m_path).path());
        const UsageSample a{t0, kAccount, kSession, 10, t0 + 18000};
        const UsageSample b{t0 + 60, kAccount, kWeekly, 20, t0 + 604800};
        // Forty bytes end inside the account text, so the piece has neither a closing brace nor a
        // line feed.
        const QByteArray cut = line(UsageSample{t0 + 120, kAccount, kSession, 11, t0 + 18000}).left(40);
        writeAll(m_path, line(a) + line(b) + cut);

        {
            LogCapture log;
            HistoryCore core(m_path, HistoryStore::defaultRetention);
            QCOMPARE(core.samples(std::nullopt, std::nullopt, -1e300), (QList<UsageSample>{a, b}));
            QCOMPARE(log.lines(), QStringList{QStringLiteral("History: skipped 1 unreadable lines")});
            core.record(snapshot(t0 + 180, {window(kSession, 12, t0 + 18000)}));
        }
        const UsageSample c{t0 + 180, kAccount, kSession, 12, t0 + 18000};
        // The broken piece stays in the file but gets a line feed of its own. Without it the new
        // line would be glued to the piece and both would be lost at the next load.
        QCOMPARE(readAll(m_path), line(a) + line(b) + cut + "\n" + line(c));

        HistoryCore again(m_path, HistoryStore::defaultRetention);
        QCOMPARE(again.samples(std::nullopt, std::nullopt, -1e300), (QList<UsageSample>{a, b, c}));
        QCOMPARE(again.unreadableLines(), 1);
        // The next rewrite leaves the broken piece out.
        again.record(snapshot(t0 + 200, {window(kSession, 50)}, kOther));
        // Removing an account that has samples forces a rewrite, and a rewrite writes out what
        // memory holds, where the broken piece never arrived.
        again.remove(kOther);
        QCOMPARE(readAll(m_path), line(a) + line(b) + line(c));
        // An append after the rewrite must add no extra line feed, because the file again ends
        // with a complete line.
        again.record(snapshot(t0 + 240, {window(kSession, 13, t0 + 18000)}));
        QCOMPARE(readAll(m_path), line(a) + line(b) + line(c) + line({t0 + 240, kAccount, kSession, 13, t0 + 18000}));
    }

    void compactionDropsOnlyOlderThanRetention()
    {
        const Duration retention = HistoryStore::defaultRetention;
        // Makes the cut-off now - retention fall exactly on t0, so the sample at t0 - 1 is the
        // single one that is too old.
        const Timestamp now = t0 + retention;
        HistoryCore core(m_path, retention);
        core.record(snapshot(t0 - 1, {window(kSession, 1)}));
        core.record(snapshot(t0, {window(kSession, 2)}));     // exactly at the cut-off: stays
        core.record(snapshot(t0 + 10, {window(kSession, 3)}));
        QCOMPARE(core.samples(std::nullopt, std::nullopt, -1e300).size(), 3);
        const auto modified = QFileInfo(m_path).lastModified();
        QTest::qWait(20); // so that a rewrite would show in the time stamp

        {
            LogCapture log;
            // Here the cut-off is t0 - 1, the date of the oldest sample. Being exactly at it is
            // not older, so all three stay.
            core.compact(t0 - 1 + retention); // nothing older: nothing written or logged
            QVERIFY(log.lines().isEmpty());
            QCOMPARE(QFileInfo(m_path).lastModified(), modified);
        }
        LogCapture log;
        core.compact(now);
        QCOMPARE(log.lines(), QStringList{QStringLiteral("History: dropped 1 samples older than the retention period")});
        const QList<UsageSample> kept = {{t0, kAccount, kSession, 2, std::nullopt},
                                         {t0 + 10, kAccount, kSession, 3, std::nullopt}};
        QCOMPARE(core.samples(std::nullopt, std::nullopt, -1e300), kept);
        // The rewritten file must equal what the writer makes of the kept samples, with no trace
        // of the dropped one.
        QCOMPARE(readAll(m_path), HistoryLine::lines(kept));
    }

    void oldSamplesLoadUntilCompacted()
    {
        HistoryCore core(m_path, 100);
        core.record(snapshot(t0, {window(kSession, 1)}));
        // Loading does not look at the retention. Samples go when compact() is called with a time,
        // which sets the cut-off.
        HistoryCore reloaded(m_path, 100);
        QCOMPARE(reloaded.samples(std::nullopt, std::nullopt, -1e300).size(), 1);
    }

    void removingAnAccount()
    {
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        core.record(snapshot(t0, {window(kSession, 1)}, kAccount));
        core.record(snapshot(t0 + 1, {window(kSession, 2)}, kOther));
        const QByteArray before = readAll(m_path);
        const auto modified = QFileInfo(m_path).lastModified();
        QTest::qWait(20);
        {
            LogCapture log;
            // An account without samples must not cause a rewrite, which the time stamp would
            // show.
            core.remove(AccountID(QStringLiteral("nobody")));
            QCOMPARE(readAll(m_path), before);
            QCOMPARE(QFileInfo(m_path).lastModified(), modified);
            QVERIFY(log.lines().isEmpty());
        }
        core.remove(kAccount);
        QCOMPARE(readAll(m_path), line({t0 + 1, kOther, kSession, 2, std::nullopt}));
        // Its last sample is forgotten too: the same reading is new again.
        core.record(snapshot(t0 + 2, {window(kSession, 1)}, kAccount));
        // Had the remembered last value survived the removal, the same 1 % two seconds later would
        // count as unchanged and the account would stay empty.
        QCOMPARE(core.samples(kAccount, std::nullopt, -1e300).size(), 1);
        core.remove(kAccount);
        core.remove(kOther);
        // Removing the last samples empties the file but does not delete it, and an empty file
        // loads as an empty history.
        QVERIFY(QFileInfo::exists(m_path));
        QCOMPARE(readAll(m_path), QByteArray());
        QVERIFY(HistoryCore(m_path, 1).samples(std::nullopt, std::nullopt, -1e300).isEmpty());
    }

    void queriesAndSeries()
    {
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        QVERIFY(core.series().isEmpty());
        core.record(snapshot(t0, {window(kWeekly, 1), window(kSession, 1)}));
        core.record(snapshot(t0 + 10, {window(kOpus, 1), window(kSession, 2)}));
        core.record(snapshot(t0 + 20, {window(kSession, 3)}, kOther));
        // The order is fixed by neither the input nor the texts: weekly is listed first in the
        // first snapshot yet comes second, and kOther comes last although its id sorts before
        // kAccount's.
        QCOMPARE(core.series(), (QList<MetricRef>{{kAccount, kSession}, {kAccount, kWeekly}, {kAccount, kOpus},
                                                  {kOther, kSession}}));
        QCOMPARE(core.samples(kAccount, kSession, t0 + 10).size(), 1); // exactly at `since`
        // Two samples of kAccount and one of kOther: leaving out the account means all accounts.
        QCOMPARE(core.samples(std::nullopt, kSession, -1e300).size(), 3);
        QCOMPARE(core.samples(kAccount, std::nullopt, -1e300).size(), 4);
        // The start time is inclusive, so the two samples at t0 + 10 and the one at t0 + 20 count,
        // and the two at t0 do not.
        QCOMPARE(core.samples(std::nullopt, std::nullopt, t0 + 10).size(), 3);
        // The order of the series must survive a reload, when it can come only from the file.
        QCOMPARE(HistoryCore(m_path, 1).series(), core.series());
    }

    void nonFinitePercentStaysInMemoryOnly()
    {
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        core.record(snapshot(t0, {window(kSession, std::numeric_limits<double>::quiet_NaN()), window(kWeekly, 5)}));
        QCOMPARE(core.samples(std::nullopt, std::nullopt, -1e300).size(), 2);
        // The unwritable reading is left out alone; the other one of the same batch still reaches
        // the file.
        QCOMPARE(readAll(m_path), line({t0, kAccount, kWeekly, 5, std::nullopt}));
        const QByteArray bytes = readAll(m_path);
        QVERIFY(bytes.endsWith('\n'));
        QVERIFY(!bytes.contains(' '));
    }

    // A history file that exists but cannot be read is never replaced in
    // that run: memory does not hold its lines.
    void unreadableFileIsNeverRewritten()
    {
        QTemporaryDir open(QDir::tempPath() + QStringLiteral("/history-open-XXXXXX"));
        // Others may enter and list this folder, so the refusal further down comes from the file's
        // own permissions and not from the path to it.
        QVERIFY(QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7755)));
        const QString path = open.filePath(QStringLiteral("history.jsonl"));
        const QByteArray original = line({t0, kAccount, kSession, 10, std::nullopt});
        writeAll(path, original);
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));

        HistoryCore core(path, HistoryStore::defaultRetention);
        {
            // Root reads every file: look at it as an ordinary user would.
            const bool root = geteuid() == 0;
            if (root)
                QVERIFY(seteuid(65534) == 0);
            // The load has to happen while the rights are lowered. Once it has failed, the core
            // goes on without the old lines even though root could read them later.
            core.loadIfNeeded();
            if (root)
                QVERIFY(seteuid(0) == 0);
        }
        QVERIFY(core.samples(std::nullopt, std::nullopt, -1e300).isEmpty());
        core.record(snapshot(t0 + 60, {window(kSession, 20)}));
        // Adding at the end loses nothing, so it stays allowed; only replacing the file would drop
        // lines that memory does not know.
        const QByteArray appended = original + line({t0 + 60, kAccount, kSession, 20, std::nullopt});
        if (geteuid() == 0) // root can still add to it
            QCOMPARE(readAll(path), appended);
        LogCapture log;
        core.remove(kAccount);
        // A time far past the retention, so samples left in memory would be dropped and the file
        // rewritten if that were allowed.
        core.compact(t0 + 1e9);
        QVERIFY(log.lines().size() >= 1);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("History: rewrite failed: ")));
        // Both the original line and the appended one must have outlived the removal and the
        // compaction.
        if (geteuid() == 0)
            QCOMPARE(readAll(path), appended);
        QVERIFY(QFileInfo::exists(path));
    }

    void appendFailureIsLogged()
    {
        // The folder cannot be made: a file stands where it should be.
        const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        writeAll(blocker, "x");
        // The parent of this path is a regular file, so neither the folder nor the history file
        // can be made, whichever user runs the test.
        HistoryCore core(blocker + QStringLiteral("/history.jsonl"), HistoryStore::defaultRetention);
        LogCapture log;
        core.record(snapshot(t0, {window(kSession, 1)}));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("History: write failed: ")));
        // The sample stays in memory.
        QCOMPARE(core.samples(std::nullopt, std::nullopt, -1e300).size(), 1);
    }

    // A full disk during the compaction at start leaves the previous file
    // byte for byte, says why, and the next start tries again.
    void rewriteOnAFullDiskLeavesTheFile_data() { addShortageRows(); }
    void rewriteOnAFullDiskLeavesTheFile()
    {
        QFETCH(Shortage, shortage);
        ShortOfRoom room(shortage, m_dir->path());
        if (!room.unavailable().isEmpty())
            QSKIP(qPrintable(room.unavailable()));
        const QString path = room.path();
        const Duration retention = HistoryStore::defaultRetention;
        // 200 lines over 200 days: the older half lies beyond the retention.
        const QList<UsageSample> all = history(200, t0, 86400);
        // The cut-off falls on t0 + 100 days, which is the date of sample 100. Samples 0 to 99 are
        // dropped, and sample 100 itself stays.
        const Timestamp now = t0 + 100 * 86400 + retention;
        const QByteArray original = HistoryLine::lines(all);
        writeAll(path, original);
        // The kept half is roughly 8 KiB or more, well beyond the 4096 bytes allowed below, so the
        // rewrite is sure to run out of room.
        QVERIFY(original.size() > 16 << 10);

        {
            QVERIFY(room.starve(4096));
            LogCapture log;
            HistoryCore core(path, retention);
            core.compact(now);
            // Has to come before the checks, since the size limit applies to the whole process and
            // to whatever the test writes.
            room.lift();
            // Memory drops the old samples although the rewrite failed. For this run the file
            // simply holds more than memory does.
            QCOMPARE(core.size(), 100);
            const QStringList lines = log.lines();
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines[0], QStringLiteral("History: dropped 100 samples older than the retention period"));
            QCOMPARE(lines[1], QStringLiteral("History: rewrite failed: Couldn't write “%1”: %2.").arg(path, room.reason()));
        }
        QCOMPARE(readAll(path), original);
        // No temporary file may stay beside the history. The filter leaves out the filler that the
        // tmpfs row put there.
        QCOMPARE(entries(room.folder()).filter(QStringLiteral("history")), QStringList{QStringLiteral("history.jsonl")});

        // Room again: the next start drops them.
        room.makeRoom();
        LogCapture log;
        // A new core stands for the next start: it loads all 200 lines from the untouched file and
        // so finds the same 100 to drop.
        HistoryCore next(path, retention);
        next.compact(now);
        QCOMPARE(log.lines(), QStringList{QStringLiteral("History: dropped 100 samples older than the retention period")});
        QCOMPARE(readAll(path), HistoryLine::lines(all.mid(100)));
    }

    // The first batch and the removal of an account go through the same
    // checked writer.
    void firstWriteAndRemovalOnAFullDisk_data() { addShortageRows(); }
    void firstWriteAndRemovalOnAFullDisk()
    {
        QFETCH(Shortage, shortage);
        ShortOfRoom room(shortage, m_dir->path());
        if (!room.unavailable().isEmpty())
            QSKIP(qPrintable(room.unavailable()));
        const QString path = room.path();
        HistoryCore core(path, HistoryStore::defaultRetention);
        {
            // Sixty lines are several times larger than 1024 bytes, so the first write must break
            // off part of the way.
            QVERIFY(room.starve(1024));
            LogCapture log;
            core.record(manyWindows(t0, 60));
            room.lift();
            QCOMPARE(log.lines().size(), 1);
            QVERIFY2(log.lines().first().startsWith(QStringLiteral("History: write failed: Couldn't write “%1”: ").arg(path)),
                     qPrintable(log.lines().first()));
        }
        // When the first write fails there is no earlier file to keep, so nothing at all may
        // remain: no partial file and no temporary one.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(entries(room.folder()).filter(QStringLiteral("history")), QStringList());
        room.makeRoom();

        // A file of two accounts; removing one fails for want of room.
        core.record(manyWindows(t0 + 1800, 60)); // the heartbeat: all again
        // A second account gives remove() something to take out, while the many lines of the first
        // one still have to be written.
        core.record(snapshot(t0 + 1860, {window(kSession, 1)}, kOther));
        const QByteArray before = readAll(path);
        QVERIFY(before.size() > 4096);
        {
            // Even one line is longer than 64 bytes, so the rewrite for the remaining account
            // cannot succeed.
            QVERIFY(room.starve(64));
            LogCapture log;
            core.remove(kOther);
            room.lift();
            QCOMPARE(log.lines().size(), 1);
            QVERIFY2(log.lines().first().startsWith(QStringLiteral("History: rewrite failed: Couldn't write")),
                     qPrintable(log.lines().first()));
        }
        // The removal shows in the file only once a complete new version is written. Until then
        // the old bytes stay, those of the removed account included.
        QCOMPARE(readAll(path), before);
    }

    // An append that gets only part of its lines onto the disk says why and
    // takes the part back; the samples wait in memory and land, each line
    // once, when a retry (the shell's tick) or the next append finds room.
    void failedAppendWaitsAndLandsLater_data() { addShortageRows(); }
    void failedAppendWaitsAndLandsLater()
    {
        QFETCH(Shortage, shortage);
        ShortOfRoom room(shortage, m_dir->path());
        if (!room.unavailable().isEmpty())
            QSKIP(qPrintable(room.unavailable()));
        const QString path = room.path();
        // Not a whole number of pages: the file's last page has room left.
        const QByteArray original = HistoryLine::lines(history(11, t0, 60));
        // With a partly filled last page even a full tmpfs takes some bytes before it fails. The
        // append is then cut short instead of refused outright, which is the case to be tested.
        QVERIFY(original.size() % 4096 != 0);
        writeAll(path, original);

        HistoryCore core(path, HistoryStore::defaultRetention);
        core.loadIfNeeded();
        const qsizetype before = core.size();
        {
            // A hundred bytes more than the file has now: less than one line, so the limit cuts
            // the batch inside its first line.
            QVERIFY(room.starve(rlim_t(original.size() + 100)));
            LogCapture log;
            core.record(manyWindows(t0 + 3600, 60)); // about 7 KiB
            // A retry that fails must neither lose the waiting samples nor leave a second partial
            // piece in the file.
            core.retryWaiting(); // still no room
            room.lift();
            QCOMPARE(log.lines().first(), QStringLiteral("History: write failed: Couldn't write “%1”: %2.")
                                              .arg(path, room.reason()));
        }
        const qsizetype waiting = core.size() - before;
        QVERIFY(waiting > 0);
        // The part that did get written has been cut off again. Otherwise a later append would
        // follow a broken line.
        QCOMPARE(readAll(path), original);
        QCOMPARE(core.unwrittenCount(), waiting);
        // The failure kept for the caller is the bare system reason, without the path and the
        // wording of the log line.
        QCOMPARE(core.writeFailure(), std::optional<QString>(room.reason()));

        room.makeRoom();
        core.retryWaiting();
        QCOMPARE(core.unwrittenCount(), 0);
        // The stored failure must be cleared once the samples are on disk, so that old trouble is
        // not reported further.
        QCOMPARE(core.writeFailure(), std::nullopt);
        core.record(snapshot(t0 + 7200, {window(kSession, 1)}, kOther));
        const QByteArray after = readAll(path);
        QVERIFY(after.startsWith(original));
        QVERIFY(after.endsWith(line({t0 + 7200, kOther, kSession, 1, std::nullopt})));
        // Each waiting sample adds exactly one line feed and the last record one more. A batch
        // written twice, or a leftover piece, would raise the count.
        QCOMPARE(after.count('\n'), original.count('\n') + waiting + 1);
        HistoryCore reread(path, HistoryStore::defaultRetention);
        reread.loadIfNeeded();
        // Loading afresh finds as many samples as memory holds, so the file has caught up
        // completely.
        QCOMPARE(reread.size(), core.size());
        QCOMPARE(reread.unreadableLines(), 0);
    }

    // Only a regular file is read: a FIFO would block the history thread for
    // good and a device would be read without end. Neither is ever written
    // to, replaced or moved.
    void onlyRegularFilesAreRead_data() { NotAFile::addRows(); }
    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QDir().mkpath(QFileInfo(m_path).path());
        QVERIFY(NotAFile::make(kind, m_path));

        LogCapture log;
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        // The query triggers the first load, which is where the odd file is noticed and logged.
        QVERIFY(core.samples(std::nullopt, std::nullopt, -1e300).isEmpty());
        QCOMPARE(log.lines(), QStringList{QStringLiteral("History: read failed: Couldn't read “%1”: %2.").arg(m_path, reason)});
        core.record(snapshot(t0, {window(kSession, 1)}));
        core.remove(kAccount);
        core.compact(t0 + 1e9);
        const QStringList lines = log.lines();
        // One line each for the failed read, the failed append and the failed rewrite in remove().
        // That removal empties memory, so compact() finds nothing to drop and logs nothing.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1], QStringLiteral("History: write failed: Couldn't write “%1”: %2.").arg(m_path, reason));
        QVERIFY(lines[2].startsWith(QStringLiteral("History: rewrite failed: ")));
        QCOMPARE(core.size(), 0);

        QVERIFY(NotAFile::isStill(kind, m_path));
        // A rewrite through a temporary file would have left that file here or put a regular one
        // in place of the odd entry.
        QCOMPARE(entries(QFileInfo(m_path).path()), QStringList{QStringLiteral("history.jsonl")});
    }

    // The first batch never makes a file through a dangling symlink, and
    // neither does an append.
    void danglingSymlinkMakesNoFile()
    {
        QDir().mkpath(QFileInfo(m_path).path());
        const QString target = m_dir->filePath(QStringLiteral("elsewhere.jsonl"));
        // Makes m_path a link to a target that does not exist. Opening it with permission to
        // create would make the target file.
        QVERIFY(QFile::link(target, m_path));
        LogCapture log;
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        core.record(snapshot(t0, {window(kSession, 1)}));
        core.record(snapshot(t0 + 60, {window(kSession, 2)}));
        // The second record tries again and fails again, so both the first write and a later one
        // are covered.
        QCOMPARE(log.lines().size(), 2);
        QCOMPARE(log.lines().first(),
                 QStringLiteral("History: write failed: Couldn't write “%1”: No such file or directory.").arg(m_path));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QFileInfo(m_path).isSymLink());
        // Both samples stay in memory although neither reached the disk.
        QCOMPARE(core.size(), 2);
    }

    // A line longer than the cap is skipped without being held whole; the
    // lines around it load.
    void overlongLinesAreSkipped()
    {
        QDir().mkpath(QFileInfo(m_path).path());
        const UsageSample a{t0, kAccount, kSession, 10, std::nullopt};
        const UsageSample b{t0 + 60, kAccount, kSession, 20, t0 + 999};
        const UsageSample c{t0 + 120, kAccount, kSession, 30, t0 + 999};
        QByteArray longSample = line(c);
        // Valid JSON with a long extra member, just over the cap.
        longSample.insert(1, "\"padding\":\"" + QByteArray(HistoryCore::maxLineBytes, 'x') + "\",");
        // Three lines are over the cap: the run of y, the sample with padding and the tail of z,
        // which ends without a line feed. A tail like that counts as a line as well.
        writeAll(m_path, line(a) + QByteArray(3 * HistoryCore::maxLineBytes, 'y') + "\n" + longSample + line(b)
                             + QByteArray(5 << 20, 'z'));
        LogCapture log;
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        QCOMPARE(core.samples(std::nullopt, std::nullopt, -1e300), (QList<UsageSample>{a, b}));
        QCOMPARE(log.lines(), QStringList{QStringLiteral("History: skipped 3 unreadable lines")});

        // Just under the cap still loads.
        QByteArray fits = line(c);
        // The added member takes 11 bytes before the padding and 2 after it, hence the 13. With a
        // line of L bytes without its line feed, the padding is cap - L - 13, so the whole is
        // exactly as long as the cap.
        fits.insert(1, "\"padding\":\"" + QByteArray(HistoryCore::maxLineBytes - (fits.size() - 1) - 13, 'x') + "\",");
        // The one byte more is the line feed, which does not count towards the cap.
        QCOMPARE(fits.size(), HistoryCore::maxLineBytes + 1);
        writeAll(m_path, fits);
        QCOMPARE(HistoryCore(m_path, 1).samples(std::nullopt, std::nullopt, -1e300), QList<UsageSample>{c});
    }

    // However the lines are read (scanned where they stand in the read
    // buffer, or given to the full JSON decoder one by one), a file loads
    // as the full decoder reads each of its lines: the same samples to the
    // bit, and the same lines skipped. The lines around the odd one run past
    // the size of one read.
    void fileLoadsAsEachLineDecodes_data()
    {
        QTest::addColumn<QByteArray>("odd");
        // When set, each line feed becomes CR LF, so the decoder sees a carriage return at the end
        // of each line, which JSON allows as white space.
        QTest::addColumn<bool>("crlf");
        // Added after the last line feed, and left as it is when the line ends are changed.
        QTest::addColumn<QByteArray>("tail");

        const auto row = [](const char *name, const QByteArray &odd, bool crlf = false,
                            const QByteArray &tail = {}) { QTest::newRow(name) << odd << crlf << tail; };
        row("plain", {});
        row("white space", "{ \"account\" : \"acct\", \"date\" : 1741000300.5,\t\"metric\":\"m\" , \"usedPercent\" : 1 } ");
        // Decoded, the account is acct/2A and the metric holds quotes, so taking the raw bytes
        // between the quotes would give wrong texts.
        row("escaped strings", "{\"account\":\"acct\\/2\\u0041\",\"date\":1741000300,\"metric\":\"claude.\\\"s\\\"\",\"usedPercent\":1}");
        // The raw text begins with the known account acct, but a backslash follows where the
        // closing quote would be. The account is really acct" and a series of its own.
        row("quote right after a known account", "{\"account\":\"acct\\\"\",\"date\":1741000300,\"metric\":\"m\",\"usedPercent\":1}");
        // The text begins with acct-2, which the other lines use, and goes on for one more
        // character.
        row("longer account than the last", "{\"account\":\"acct-2x\",\"date\":1741000300,\"metric\":\"claude.session\",\"usedPercent\":1}");
        // Twice the same series, so that it is expected next, then lines
        // that begin with its texts but are no JSON.
        const QByteArray twice = "{\"account\":\"acct\",\"date\":1741000300,\"metric\":\"claude.session\",\"usedPercent\":1}\n"
                                 "{\"account\":\"acct\",\"date\":1741000301,\"metric\":\"claude.session\",\"usedPercent\":2}\n";
        // A stray byte stands where the closing quote of the expected account belongs. Comparing
        // the known text alone and skipping one byte would accept this line.
        row("stray byte after an expected account",
            twice + "{\"account\":\"acct-,\"date\":1741000302,\"metric\":\"claude.session\",\"usedPercent\":3}");
        row("stray byte after an expected metric",
            twice + "{\"account\":\"acct\",\"date\":1741000302,\"metric\":\"claude.session-,\"usedPercent\":3}");
        // This one is valid: acc is an account of its own and must not be taken for the expected
        // acct.
        row("expected account cut short",
            twice + "{\"account\":\"acc\",\"date\":1741000302,\"metric\":\"claude.session\",\"usedPercent\":3}");
        row("unknown member", "{\"account\":\"acct\",\"date\":1741000300,\"extra\":{\"x\":[1,2]},\"metric\":\"m\",\"usedPercent\":1}");
        row("unknown member at the end", "{\"account\":\"acct\",\"date\":1741000300,\"metric\":\"m\",\"usedPercent\":1,\"z\":null}");
        row("missing percent", "{\"account\":\"acct\",\"date\":1741000300,\"metric\":\"m\"}");
        row("missing date", "{\"account\":\"acct\",\"metric\":\"m\",\"usedPercent\":1}");
        row("empty metric", "{\"account\":\"acct\",\"date\":1741000300,\"metric\":\"\",\"usedPercent\":1}");
        // More digits than a double can hold. Both readers must end up at the same nearest value,
        // to the last bit.
        row("fractional seconds", "{\"account\":\"acct\",\"date\":1741000300.123456789012,\"metric\":\"m\",\"resetsAt\":1741018000.000001,\"usedPercent\":33.333333333333336}");
        row("date as text with zone", "{\"account\":\"acct\",\"date\":\"2025-03-03T11:11:40+01:00\",\"metric\":\"m\",\"usedPercent\":1}");
        row("date as text in UTC", "{\"account\":\"acct\",\"date\":\"2025-03-03T10:11:40.250Z\",\"metric\":\"m\",\"usedPercent\":1}");
        row("huge numbers", "{\"account\":\"acct\",\"date\":1741000300,\"metric\":\"m\",\"resetsAt\":123456789012345678901234567890,\"usedPercent\":1e308}");
        // Above the largest double, which is about 1.8e308. Loading has to treat it just as the
        // full decoder does.
        row("number too large", "{\"account\":\"acct\",\"date\":1741000300,\"metric\":\"m\",\"usedPercent\":1e309}");
        // The exponents spell ordinary times: 1.7410003E9 is 1741000300 and 17410180e2 is
        // 1741018000.
        row("exponents", "{\"account\":\"acct\",\"date\":1.7410003E9,\"metric\":\"m\",\"resetsAt\":17410180e2,\"usedPercent\":-2.5e-3}");
        row("negative zero", "{\"account\":\"acct\",\"date\":1741000300,\"metric\":\"m\",\"usedPercent\":-0.0}");
        row("leading zero", "{\"account\":\"acct\",\"date\":01741000300,\"metric\":\"m\",\"usedPercent\":1}");
        row("null reset", "{\"account\":\"acct\",\"date\":1741000300,\"metric\":\"m\",\"resetsAt\":null,\"usedPercent\":1}");
        row("raw UTF-8", "{\"account\":\"caf\xc3\xa9\",\"date\":1741000300,\"metric\":\"m\",\"usedPercent\":1}");
        row("control byte", "{\"account\":\"ac\x01ct\",\"date\":1741000300,\"metric\":\"m\",\"usedPercent\":1}");
        // The length is given because the bytes hold a zero, where a plain C string would end and
        // hide the bytes behind the brace.
        row("bytes after the brace", QByteArray("{\"account\":\"acct\",\"date\":1741000300,\"metric\":\"m\",\"usedPercent\":1}\0x", 68));
        // Blank lines are neither samples nor unreadable, so they must not raise the count.
        row("blank lines", "\n\n");
        row("garbage", "not json");
        // Apart from its length this line has the writer's own form, so the fast scan too has to
        // keep to the cap.
        row("overlong in the written form",
            "{\"account\":\"" + QByteArray(HistoryCore::maxLineBytes, 'x')
                + "\",\"date\":1741000300,\"metric\":\"m\",\"usedPercent\":1}");
        row("CRLF line ends", {}, true);
        row("cut-off last line", {}, false, "{\"account\":\"acct\",\"date\":1741009999,\"metric\":\"claude.ses");
        // Complete but for the line feed, so it must load, unlike the cut-off line in the row
        // above.
        row("last line without its line feed", {}, false,
            "{\"account\":\"acct\",\"date\":1741009999,\"metric\":\"claude.session\",\"usedPercent\":5}");
        row("last line without its line feed, CRLF", {}, true,
            "{\"account\":\"acct\",\"date\":1741009999,\"metric\":\"claude.session\",\"usedPercent\":5}");
    }

    void fileLoadsAsEachLineDecodes()
    {
        QFETCH(QByteArray, odd);
        QFETCH(bool, crlf);
        QFETCH(QByteArray, tail);

        // The first block ends at 1741000749.75 and the second starts at 1741001000. An odd line
        // dated 1741000300 stands after the first block but belongs inside it, so sorting has to
        // move it.
        QByteArray bytes = busyLines(1500, 1741000000) + odd + (odd.isEmpty() ? "" : "\n") + busyLines(1500, 1741001000);
        if (crlf)
            bytes.replace("\n", "\r\n");
        bytes += tail;
        QVERIFY(bytes.size() > 3 * HistoryCore::maxLineBytes);

        // Each line on its own through the full decoder.
        QList<UsageSample> expected;
        qsizetype refused = 0;
        const QList<QByteArray> lines = bytes.split('\n');
        for (const QByteArray &l : lines) {
            if (l.isEmpty())
                continue;
            // The same rule as in the store: a line exactly at the cap is still read, and a longer
            // one counts as unreadable without being decoded.
            if (l.size() > HistoryCore::maxLineBytes) {
                ++refused;
                continue;
            }
            try {
                expected.append(UsageSample::fromJson(JsonRead::parseObject(l)));
            } catch (const DecodingError &) {
                ++refused;
            }
        }
        // Samples of equal date must stay in file order, as the store keeps them, or the
        // comparison one by one below would fail without a real difference.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const UsageSample &a, const UsageSample &b) { return a.date < b.date; });

        QDir().mkpath(QFileInfo(m_path).path());
        writeAll(m_path, bytes);
        HistoryCore core(m_path, HistoryStore::defaultRetention);
        const QList<UsageSample> got = core.samples(std::nullopt, std::nullopt, -1e300);
        // Compared before the samples, so that a wrongly skipped line shows as such and not as a
        // long row of differing samples.
        QCOMPARE(core.unreadableLines(), refused);
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            QVERIFY2(identical(got[i], expected[i]), qPrintable(QStringLiteral("sample %1").arg(i)));
    }

    void storeRunsOnItsOwnThreadInCallOrder()
    {
        HistoryStore store(m_path, HistoryStore::defaultRetention);
        // The store belongs to its worker thread from the start, before a call has been made.
        QVERIFY(store.thread() != QThread::currentThread());
        QCOMPARE(store.thread(), store.workerThread());
        QCOMPARE(HistoryStore::defaultPath(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                                  + QStringLiteral("/Tallybird/history.jsonl"));
        QCOMPARE(HistoryStore::heartbeat, 1800.0);

        // Calls made one after another without waiting run in that order.
        store.record(snapshot(t0, {window(kSession, 1)}));
        store.record(snapshot(t0 + 1, {window(kSession, 2)}));
        store.remove(kOther);
        // Asked for last, so its answer can hold both samples only if the two records ran before
        // it.
        auto all = store.samples(std::nullopt, std::nullopt, -1e300);
        // Keeps the event loop of this thread running for up to five seconds. result() on its own
        // would block without a limit if the worker got stuck.
        QVERIFY(QTest::qWaitFor([&] { return all.isFinished(); }, 5000));
        QCOMPARE(all.result().size(), 2);
    }

    // A first start, with no history file, starts no thread: compaction
    // then has nothing to do. The first call that does start it, and works.
    void threadStartsWithTheFirstCall()
    {
        {
            HistoryStore store(m_path, HistoryStore::defaultRetention);
            QFuture<void> compacted = store.compact(t0);
            // The future is finished as soon as it is returned, so a caller that waits for it
            // needs no worker thread.
            QVERIFY(compacted.isFinished());
            QVERIFY(!store.workerThread()->isRunning());
            // The shortcut must not create the file either, or the next start would take the
            // longer way.
            QVERIFY(!QFileInfo::exists(m_path));

            store.record(twoWindows());
            QVERIFY(store.workerThread()->isRunning());
            auto all = store.samples(std::nullopt, std::nullopt, -1e300);
            QVERIFY(QTest::qWaitFor([&] { return all.isFinished(); }, 5000));
            QCOMPARE(all.result().size(), 2);
        }
        // With a file, compaction is work for the thread: samples past the
        // retention go.
        {
            // Relies on the file that the block above wrote: the store there has been destroyed,
            // so its two samples at t0 are on disk.
            HistoryStore store(m_path, 100);
            // With a retention of 100 s the cut-off is t0 + 900, so both samples at t0 are too
            // old.
            QFuture<void> compacted = store.compact(t0 + 1000);
            QVERIFY(store.workerThread()->isRunning());
            QVERIFY(QTest::qWaitFor([&] { return compacted.isFinished(); }, 5000));
            auto all = store.samples(std::nullopt, std::nullopt, -1e300);
            QVERIFY(QTest::qWaitFor([&] { return all.isFinished(); }, 5000));
            QCOMPARE(all.result().size(), 0);
        }
        // A store never called ends without a thread to stop.
        { HistoryStore unused(m_path, HistoryStore::defaultRetention); }
    }

    void storeIsAwaitableFromTheGuiThread()
    {
        HistoryStore store(m_path, HistoryStore::defaultRetention);
        // Runs an event loop until the coroutine is done. The worker's results need that loop to
        // get back to this thread.
        const auto [refs, onGuiThread] = QCoro::waitFor(recordAndList(&store));
        QCOMPARE(refs, (QList<MetricRef>{{kAccount, kSession}, {kAccount, kWeekly}}));
        // After each co_await the coroutine must go on in the thread that awaited, so that
        // application code may touch its own objects there.
        QVERIFY(onGuiThread);
    }

    void destroyingTheStoreFinishesCallsMade()
    {
        {
            // The block ends right after the calls, so the destructor runs while many of them are
            // probably still waiting.
            HistoryStore store(m_path, HistoryStore::defaultRetention);
            for (int i = 0; i < 50; ++i)
                store.record(snapshot(t0 + i, {window(kSession, i)}));
        }
        // Each percent differs from the one before, so all 50 readings had to be recorded. A new
        // core reads them from the file, which proves that they were written and not just held in
        // memory.
        QCOMPARE(HistoryCore(m_path, 1).samples(std::nullopt, std::nullopt, -1e300).size(), 50);
    }
};

QTEST_GUILESS_MAIN(HistoryStoreTest)
#include "tst_HistoryStore.moc"
