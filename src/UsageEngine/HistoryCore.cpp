#include "UsageEngine/HistoryCore.h"

#include "UsageEngine/HistoryLine.h"
#include "UsageEngine/HistoryLineReader.h"
#include "UsageEngine/WindowReset.h"

#include "Persistence/AppPaths.h"
#include "Platform/MemoryAdvice.h"
#include "UsageCore/Error.h"
#include "UsageCore/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <cstring>
#include <vector>

namespace UsageEngine {

using namespace UsageCore;

namespace {

constexpr qsizetype readChunk = 256 << 10;
constexpr qsizetype writeChunk = 1 << 20;

void logWriteFailure(const QString &reason)
{
    qCWarning(lcHistory).noquote() << QStringLiteral("History: write failed: %1").arg(reason);
}

void logRewriteFailure(const QString &reason)
{
    qCWarning(lcHistory).noquote() << QStringLiteral("History: rewrite failed: %1").arg(reason);
}

QString fileReason(const QFileDevice &file)
{
    return QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
}

} // namespace

HistoryCore::HistoryCore(QString path, Duration retention) : m_path(std::move(path)), m_retention(retention) {}

void HistoryCore::loadIfNeeded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    loadFile();
}

HistoryCore::FileState HistoryCore::fileState() const
{
    struct stat info;
    if (::stat(QFile::encodeName(m_path).constData(), &info) == 0)
        return FileState::present;
    // Only a path that plainly leads nowhere means "no history yet"; a file
    // that cannot even be looked at may well hold one.
    return errno == ENOENT || errno == ENOTDIR ? FileState::missing : FileState::unknown;
}

void HistoryCore::loadFile()
{
    switch (fileState()) {
    case FileState::missing:
        return; // no history yet
    case FileState::unknown:
        m_readFailed = true;
        return;
    case FileState::present:
        break;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_readFailed = true;
        return;
    }

    HistoryLineReader reader;
    QList<UsageSample> samples;
    // Room for the shortest possible lines; memory the list never touches
    // costs nothing. A large history is filled into huge pages: with small
    // ones the page faults alone can take longer than reading the file.
    samples.reserve(qMax<qint64>(16, file.size() / 64));
    if (samples.capacity() * qsizetype(sizeof(UsageSample)) >= (qsizetype(8) << 20))
        Platform::adviseHugePages(samples.data(), size_t(samples.capacity()) * sizeof(UsageSample));
    // Per series (account index, metric index) the position of its last
    // line in file order.
    QHash<quint64, qsizetype> lastIndex;
    qsizetype unreadable = 0;

    QByteArray buffer(readChunk, Qt::Uninitialized);
    qsizetype kept = 0; // bytes of an unfinished line at the buffer's start
    char lastByte = '\n';

    const auto handleLine = [&](const char *begin, const char *end) {
        if (begin == end)
            return; // blank line
        auto result = reader.decode(QByteArrayView(begin, end - begin));
        if (!result) {
            ++unreadable;
            return;
        }
        const quint64 series = (quint64(quint32(result->accountIndex)) << 32) | quint32(result->metricIndex);
        lastIndex.insert(series, samples.size());
        samples.append(std::move(result->sample));
    };

    for (;;) {
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2); // one line longer than the buffer
        const qint64 got = file.read(buffer.data() + kept, buffer.size() - kept);
        if (got < 0) {
            m_readFailed = true;
            return; // the history stays empty, as for any unreadable file
        }
        if (got == 0)
            break;
        lastByte = buffer.at(kept + got - 1);
        const char *begin = buffer.constData();
        const char *end = begin + kept + got;
        const char *line = begin;
        // Only the new bytes can hold a line feed the last round did not see.
        const char *scan = begin + kept;
        while (const void *found = std::memchr(scan, '\n', size_t(end - scan))) {
            const char *lf = static_cast<const char *>(found);
            handleLine(line, lf);
            line = lf + 1;
            scan = line;
        }
        kept = end - line;
        if (kept > 0 && line != begin)
            std::memmove(buffer.data(), line, size_t(kept));
    }
    if (kept > 0)
        handleLine(buffer.constData(), buffer.constData() + kept);
    m_endsMidLine = lastByte != '\n';

    for (auto it = lastIndex.cbegin(); it != lastIndex.cend(); ++it) {
        const UsageSample &sample = samples.at(it.value());
        m_last.insert(sample.seriesKey(), sample);
    }
    const auto byDate = [](const UsageSample &a, const UsageSample &b) { return a.date < b.date; };
    if (!std::is_sorted(samples.cbegin(), samples.cend(), byDate))
        std::stable_sort(samples.begin(), samples.end(), byDate);
    m_samples = std::move(samples);
    m_unreadable = unreadable;
    m_slowLines = reader.fallbackCount();

    if (unreadable > 0)
        qCInfo(lcHistory).noquote() << QStringLiteral("History: skipped %1 unreadable lines").arg(unreadable);
}

void HistoryCore::record(const UsageSnapshot &snapshot)
{
    loadIfNeeded();
    QList<UsageSample> batch;
    for (const MetricReading &reading : snapshot.orderedReadings()) {
        if (reading.isStale)
            continue;
        const UsageWindow *window = reading.value.windowIf();
        if (!window)
            continue; // money amounts are not kept in the history
        UsageSample sample;
        sample.date = snapshot.fetchedAt;
        sample.account = snapshot.account;
        sample.metric = reading.metric;
        sample.usedPercent = window->usedPercent;
        sample.resetsAt = window->resetsAt;

        const QString key = sample.seriesKey();
        const auto previous = m_last.constFind(key);
        bool keep = previous == m_last.constEnd();
        if (!keep) {
            const UsageSample &before = previous.value();
            // Exact comparison: any change counts, and NaN never equals.
            keep = sample.usedPercent != before.usedPercent
                || WindowReset::happened(before.usedPercent, before.resetsAt, sample.usedPercent, sample.resetsAt,
                                         sample.date)
                || sample.date - before.date >= heartbeat;
        }
        if (!keep)
            continue;
        m_last.insert(key, sample);
        batch.append(std::move(sample));
    }
    if (batch.isEmpty())
        return;
    m_samples.append(batch);
    append(batch);
}

void HistoryCore::append(const QList<UsageSample> &batch)
{
    QByteArray bytes = HistoryLine::lines(batch);
    const QFileInfo info(m_path);
    try {
        Persistence::AppPaths::ensureDirectory(info.absolutePath());
    } catch (const Error &error) {
        logWriteFailure(error.description());
        return;
    }

    if (!m_readFailed && fileState() == FileState::missing && !info.isSymLink()) {
        // The first lines make the file, atomically.
        QSaveFile save(m_path);
        save.setDirectWriteFallback(false);
        if (!save.open(QIODevice::WriteOnly)) {
            logWriteFailure(fileReason(save));
            return;
        }
        if (save.write(bytes) != bytes.size()) {
            const QString reason = fileReason(save);
            save.cancelWriting();
            logWriteFailure(reason);
            return;
        }
        if (!save.commit())
            logWriteFailure(fileReason(save));
        m_endsMidLine = false;
        return;
    }

    // An existing file is only ever added to, never replaced by the batch.
    QFile file(m_path);
    bool canCheckEnd = file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered);
    if (!canCheckEnd && !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        logWriteFailure(fileReason(file));
        return;
    }
    // A line cut off in the middle (a crash or power loss while writing)
    // is ended first, so the batch starts on a line of its own.
    bool endLine = m_endsMidLine || m_readFailed;
    if (canCheckEnd) {
        const qint64 size = file.size();
        char last = '\n';
        endLine = size > 0 && file.seek(size - 1) && file.read(&last, 1) == 1 && last != '\n';
    }
    if (endLine)
        bytes.prepend('\n');
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        // Part of the batch may be there; make sure the next one starts on a
        // new line.
        m_endsMidLine = true;
        logWriteFailure(fileReason(file));
    } else {
        m_endsMidLine = false;
    }
    file.close();
}

void HistoryCore::rewrite()
{
    if (m_readFailed) {
        logRewriteFailure(QStringLiteral("%1 could not be read earlier; it is left as it is").arg(m_path));
        return;
    }
    QSaveFile save(m_path);
    save.setDirectWriteFallback(false);
    if (!save.open(QIODevice::WriteOnly)) {
        logRewriteFailure(fileReason(save));
        return;
    }
    QByteArray chunk;
    chunk.reserve(writeChunk + 1024);
    const auto flush = [&] {
        if (save.write(chunk) != chunk.size())
            return false;
        chunk.clear();
        return true;
    };
    for (const UsageSample &sample : std::as_const(m_samples)) {
        HistoryLine::appendTo(chunk, sample);
        if (chunk.size() >= writeChunk && !flush())
            break;
    }
    if (!chunk.isEmpty() && !flush()) {
        const QString reason = fileReason(save);
        save.cancelWriting();
        logRewriteFailure(reason);
        return;
    }
    if (!save.commit()) {
        logRewriteFailure(fileReason(save));
        return;
    }
    m_endsMidLine = false;
}

QList<UsageSample> HistoryCore::samples(const std::optional<AccountID> &account,
                                        const std::optional<MetricID> &metric, Timestamp since)
{
    loadIfNeeded();
    QList<UsageSample> result;
    for (const UsageSample &sample : std::as_const(m_samples)) {
        if (account && !(sample.account == *account))
            continue;
        if (metric && !(sample.metric == *metric))
            continue;
        if (sample.date >= since)
            result.append(sample);
    }
    return result;
}

QList<MetricRef> HistoryCore::series()
{
    loadIfNeeded();
    QList<MetricRef> result;
    QSet<MetricRef> seen;
    const QChar *lastAccount = nullptr;
    const QChar *lastMetric = nullptr;
    for (const UsageSample &sample : std::as_const(m_samples)) {
        // Loaded samples of one series share their texts: skip the hash for
        // runs of one series.
        if (sample.account.rawValue.constData() == lastAccount && sample.metric.rawValue.constData() == lastMetric)
            continue;
        lastAccount = sample.account.rawValue.constData();
        lastMetric = sample.metric.rawValue.constData();
        MetricRef ref{sample.account, sample.metric};
        if (seen.contains(ref))
            continue;
        seen.insert(ref);
        result.append(std::move(ref));
    }
    return result;
}

void HistoryCore::remove(const AccountID &account)
{
    loadIfNeeded();
    const qsizetype removed = m_samples.removeIf([&](const UsageSample &s) { return s.account == account; });
    m_last.removeIf([&](const QHash<QString, UsageSample>::iterator it) { return it.value().account == account; });
    if (removed > 0)
        rewrite();
}

void HistoryCore::compact(Timestamp now)
{
    loadIfNeeded();
    const Timestamp cutoff = now - m_retention;
    const qsizetype removed = m_samples.removeIf([&](const UsageSample &s) { return s.date < cutoff; });
    if (removed == 0)
        return;
    qCInfo(lcHistory).noquote()
        << QStringLiteral("History: dropped %1 samples older than the retention period").arg(removed);
    rewrite();
}

} // namespace UsageEngine
