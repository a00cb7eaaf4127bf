// bench-libs: UsageEngine
//
// Loads a large usage history (1,000,000 lines, 25 series, about 140 MB) and
// reports the load time, the compaction time, the memory held per sample,
// and the load time against counting the file's lines as `wc -l` does (64 KiB
// reads into one reused buffer, line feeds counted with memchr) on the same
// file in the same run. Build with optimisation (CMAKE_BUILD_TYPE=Release).
#include "UsageEngine/HistoryCore.h"
#include "UsageEngine/HistoryLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

using namespace UsageEngine;
using Clock = std::chrono::steady_clock;

namespace {

int lineCount = 1'000'000;
constexpr int runs = 7;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Resident memory of this process in bytes.
long long residentBytes()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    long long size = 0;
    long long resident = 0;
    const int got = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    return got == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// `wc -l`: 64 KiB chunks into one reused buffer, memchr for '\n'.
long long countLines(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    static char buffer[64 * 1024];
    long long lines = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        const char *p = buffer;
        const char *end = buffer + got;
        while ((p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p))))) {
            ++lines;
            ++p;
        }
    }
    ::close(fd);
    return lines;
}

void writeHistory(const QString &path)
{
    const char *accounts[] = {"6f1c2a4e-93b5-4d7e-8a21-0c5f3e9b7d42", "0b7e4c1d-2f6a-4e83-9d15-7a3c8e2f1b60",
                              "c4d9e2a7-1b58-4f36-a0e9-5d2b7c8f3a14", "9a2f6b3c-7e41-4d08-b5c2-e1f4a9d6c837",
                              "e5b8d1f2-4c97-4a63-8f2e-3b6d0c9a7e51"};
    const char *metrics[] = {"claude.session", "claude.weekly", "claude.weekly.model:opus",
                             "claude.weekly.model:sonnet", "codex.limit:gpt-5-codex"};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // 100 days of history: the oldest tenth lies beyond the 90-day retention.
    const double start = 1741000000.0;
    const double step = 100.0 * 86400.0 / lineCount;
    QList<UsageSample> batch;
    batch.reserve(10000);
    for (int i = 0; i < lineCount; ++i) {
        UsageSample s;
        s.date = start + i * step + (i % 7) * 0.125;
        s.account = UsageCore::AccountID(QString::fromLatin1(accounts[i % 5]));
        s.metric = UsageCore::MetricID(QString::fromLatin1(metrics[(i / 5) % 5]));
        s.usedPercent = double((qint64(i) * 7919) % 1000) / 10.0; // 0.0 … 99.9
        if (i % 10 != 0)
            s.resetsAt = std::floor(s.date / 18000.0) * 18000.0 + 18000.0;
        batch.append(std::move(s));
        if (batch.size() == 10000) {
            file.write(HistoryLine::lines(batch));
            batch.clear();
        }
    }
    file.write(HistoryLine::lines(batch));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        lineCount = std::max(1000, atoi(argv[1])); // a smaller run while tuning
    QLoggingCategory::setFilterRules(QStringLiteral("com.brackenfold.tallybird.history.info=false"));

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/history-bench-XXXXXX"));
    if (!dir.isValid())
        qFatal("no temporary folder");
    const QString path = dir.filePath(QStringLiteral("history.jsonl"));
    writeHistory(path);
    const qint64 fileSize = QFileInfo(path).size();
    const QByteArray nativePath = QFile::encodeName(path);

    // Both run on one core, so that neither is timed on a faster or a
    // busier one than the other.
    if (const int cpu = sched_getcpu(); cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    // Warm the page cache; then each run times the line count and the load
    // back to back, so a change in the machine's load meets both.
    countLines(nativePath);
    std::vector<double> countTimes;
    std::vector<double> loadTimes;
    std::vector<double> ratios;
    long long counted = 0;
    double bytesPerSample = 0;
    qsizetype loaded = 0;
    qsizetype slow = 0;
    for (int i = 0; i < runs; ++i) {
        const auto c0 = Clock::now();
        counted = countLines(nativePath);
        countTimes.push_back(seconds(c0, Clock::now()));

        const long long before = residentBytes();
        auto core = std::make_unique<HistoryCore>(path, 7776000);
        const auto t0 = Clock::now();
        core->loadIfNeeded();
        loadTimes.push_back(seconds(t0, Clock::now()));
        ratios.push_back(loadTimes.back() / countTimes.back());
        const long long after = residentBytes();
        loaded = core->size();
        slow = core->slowLines();
        if (i == 0)
            bytesPerSample = double(after - before) / double(loaded);
    }

    // Compaction: load, drop the oldest tenth, rewrite the file.
    const QString compactPath = dir.filePath(QStringLiteral("compact.jsonl"));
    QFile::copy(path, compactPath);
    HistoryCore compacting(compactPath, 7776000);
    compacting.loadIfNeeded();
    const double now = 1741000000.0 + 100.0 * 86400.0;
    const auto c0 = Clock::now();
    compacting.compact(now);
    const double compactTime = seconds(c0, Clock::now());
    const qsizetype kept = compacting.size();

    const double count = median(countTimes);
    const double load = median(loadTimes);
    const double ratio = median(ratios);
    std::printf("history file:        %lld lines, %.1f MB (%d series)\n", counted, fileSize / 1e6, 25);
    std::fflush(stdout);
    std::printf("line count (wc -l):  %.1f ms (median of %d)\n", count * 1e3, runs);
    std::printf("load:                %.1f ms (median of %d, best %.1f ms), %lld samples, %lld via full decoder\n",
                load * 1e3, runs, *std::min_element(loadTimes.begin(), loadTimes.end()) * 1e3,
                (long long)loaded, (long long)slow);
    std::printf("load / line count:   %.1fx (median of the %d runs' own ratios, worst %.1fx)\n", ratio, runs,
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("memory per sample:   %.1f bytes resident\n", bytesPerSample);
    std::printf("compaction:          %.1f ms (kept %lld of %lld, file rewritten)\n", compactTime * 1e3,
                (long long)kept, (long long)loaded);
    const bool ok = ratio <= 5.0 && bytesPerSample <= 40.0 && loaded == lineCount;
    std::printf("targets (<= 5x the line count, <= 40 B/sample): %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
