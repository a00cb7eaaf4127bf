#include "UsageEngine/HistoryCore.h"

#include "UsageEngine/HistoryLine.h"
#include "UsageEngine/HistoryLineReader.h"
#include "UsageEngine/WindowReset.h"

#include "Persistence/AppPaths.h"
#include "Persistence/AtomicWrite.h"
#include "Persistence/FileError.h"
#include "Persistence/RegularFile.h"
#include "Platform/MemoryAdvice.h"
#include "UsageCore/Error.h"
#include "UsageCore/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace UsageEngine {

using namespace UsageCore;

namespace {

// Larger than the longest line kept, so a line always fits.
constexpr qsizetype readChunk = 256 << 10;
static_assert(readChunk > 2 * HistoryCore::maxLineBytes);
constexpr qsizetype writeChunk = 1 << 20;

void logWriteFailure(const QString &reason)
{
    qCWarning(lcHistory).noquote() << QStringLiteral("History: write failed: %1").arg(reason);
}

void logRewriteFailure(const QString &reason)
{
    qCWarning(lcHistory).noquote() << QStringLiteral("History: rewrite failed: %1").arg(reason);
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

UsageSample HistoryCore::sample(const HistoryRecord &record) const
{
    return record.toSample(m_accounts, m_metrics);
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
    std::optional<Persistence::RegularFile> file;
    try {
        file.emplace(m_path, Persistence::RegularFile::Mode::read);
    } catch (const Persistence::FileError &error) {
        m_readFailed = true;
        // An unreadable file stays quiet as designed; something that is no
        // file at all (a FIFO, a device) is worth a word.
        if (Persistence::RegularFile::refusalAt(m_path))
            qCWarning(lcHistory).noquote() << QStringLiteral("History: read failed: %1").arg(error.description());
        return;
    }

    HistoryLineReader reader(m_accounts, m_metrics);
    std::vector<HistoryRecord> samples;
    // Room for the shortest usual lines; memory the vector never touches
    // costs nothing. A large history is filled into huge pages: with small
    // ones the page faults alone can take longer than reading the file.
    samples.reserve(size_t(qMax<qint64>(16, file->size() / 64)));
    if (samples.capacity() * sizeof(HistoryRecord) >= (size_t(8) << 20))
        Platform::adviseHugePages(samples.data(), samples.capacity() * sizeof(HistoryRecord));
    // Per series the position of its last line in file order. Lines of a
    // few series take turns, so a small table in front of the hash takes
    // nearly every update; a series pushed out of it leaves its position in
    // the hash, and a later one overwrites that (positions only grow).
    QHash<quint64, size_t> lastIndex;
    struct Slot {
        quint64 series = ~quint64(0);
        size_t index = 0;
    };
    std::array<Slot, 256> recent{};
    const auto noteLast = [&](const HistoryRecord &record, size_t index) {
        Slot &slot = recent[((record.account * 0x9E3779B1u) ^ (record.metric * 0x85EBCA6Bu)) >> 24];
        const quint64 series = record.series();
        if (slot.series != series) {
            if (slot.series != ~quint64(0))
                lastIndex.insert(slot.series, slot.index);
            slot.series = series;
        }
        slot.index = index;
    };
    qsizetype unreadable = 0;

    QByteArray buffer(readChunk, Qt::Uninitialized);
    qsizetype kept = 0; // bytes of an unfinished line at the buffer's start
    bool skipping = false; // inside a line longer than maxLineBytes
    char lastByte = '\n';

    const auto handleLine = [&](const char *begin, const char *end) {
        if (begin == end)
            return; // blank line
        if (end - begin > maxLineBytes) {
            ++unreadable;
            return;
        }
        const auto record = reader.read(QByteArrayView(begin, end - begin));
        if (!record) {
            ++unreadable;
            return;
        }
        noteLast(*record, samples.size());
        samples.push_back(*record);
    };

    for (;;) {
        qsizetype got = 0;
        try {
            got = file->read(buffer.data() + kept, buffer.size() - kept);
        } catch (const Persistence::FileError &) {
            m_readFailed = true;
            return; // the history stays empty, as for any unreadable file
        }
        if (got == 0)
            break;
        lastByte = buffer.at(kept + got - 1);
        const char *begin = buffer.constData();
        const char *end = begin + kept + got;
        // Only the new bytes can hold a line feed the last round did not see.
        const char *const fresh = begin + kept;
        const char *line = begin;
        while (line != end) {
            // Lines in the store's own form are read where they stand,
            // without a search for their end first (nor further than the
            // longest line kept).
            const char *lf = nullptr;
            if (!skipping) {
                const char *limit = end - line > maxLineBytes ? line + maxLineBytes + 1 : end;
                if (const auto record = reader.readAt(line, limit, lf)) {
                    noteLast(*record, samples.size());
                    samples.push_back(*record);
                    line = lf + 1;
                    continue;
                }
            }
            const char *scan = std::max(line, fresh);
            lf = static_cast<const char *>(std::memchr(scan, '\n', size_t(end - scan)));
            if (!lf)
                break;
            if (skipping) {
                skipping = false;
                ++unreadable;
            } else {
                handleLine(line, lf);
            }
            line = lf + 1;
        }
        kept = end - line;
        if (!skipping && kept > maxLineBytes)
            skipping = true; // not kept: the rest of it goes unread
        if (skipping)
            kept = 0;
        else if (kept > 0 && line != begin)
            std::memmove(buffer.data(), line, size_t(kept));
    }
    if (skipping)
        ++unreadable;
    else if (kept > 0)
        handleLine(buffer.constData(), buffer.constData() + kept);
    m_endsMidLine = lastByte != '\n';

    for (const Slot &slot : recent) {
        if (slot.series != ~quint64(0))
            lastIndex.insert(slot.series, slot.index);
    }
    for (auto it = lastIndex.cbegin(); it != lastIndex.cend(); ++it)
        m_last.insert(it.key(), samples[it.value()]);
    const auto byDate = [](const HistoryRecord &a, const HistoryRecord &b) { return a.date < b.date; };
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
    std::vector<HistoryRecord> batch;
    const quint32 account = m_accounts.intern(snapshot.account.rawValue);
    for (const MetricReading &reading : snapshot.orderedReadings()) {
        if (reading.isStale)
            continue;
        const UsageWindow *window = reading.value.windowIf();
        if (!window)
            continue; // money amounts are not kept in the history
        const quint32 metric = m_metrics.intern(reading.metric.rawValue);
        if (metric >= HistoryRecord::metricLimit)
            continue;
        HistoryRecord sample;
        sample.date = snapshot.fetchedAt;
        sample.account = account;
        sample.metric = metric;
        sample.usedPercent = window->usedPercent;
        sample.setReset(window->resetsAt);

        const quint64 key = sample.series();
        const auto previous = m_last.constFind(key);
        bool keep = previous == m_last.constEnd();
        if (!keep) {
            const HistoryRecord &before = previous.value();
            // Exact comparison: any change counts, and NaN never equals.
            keep = sample.usedPercent != before.usedPercent
                || WindowReset::happened(before.usedPercent, before.reset(), sample.usedPercent, sample.reset(),
                                         sample.date)
                || sample.date - before.date >= heartbeat;
        }
        if (!keep)
            continue;
        m_last.insert(key, sample);
        batch.push_back(sample);
    }
    if (batch.empty())
        return;
    m_samples.insert(m_samples.end(), batch.cbegin(), batch.cend());
    append(batch);
}

void HistoryCore::failed(const Error &error)
{
    const auto *file = dynamic_cast<const Persistence::FileError *>(&error);
    m_writeFailure = file && !file->reason().isEmpty() ? file->reason() : error.description();
}

void HistoryCore::succeeded()
{
    if (m_writeFailure)
        qCInfo(lcHistory).noquote() << QStringLiteral("History: written again");
    m_writeFailure.reset();
}

void HistoryCore::retryWaiting()
{
    loadIfNeeded();
    if (m_rewriteWaiting)
        rewrite(true);
    else if (!m_unwritten.empty())
        append({});
}

void HistoryCore::append(const std::vector<HistoryRecord> &batch)
{
    // A rewrite that waits writes every sample, these too.
    if (m_rewriteWaiting && rewrite(true))
        return;
    m_unwritten.insert(m_unwritten.end(), batch.cbegin(), batch.cend());
    if (qsizetype(m_unwritten.size()) > maxUnwritten)
        m_unwritten.erase(m_unwritten.begin(), m_unwritten.end() - maxUnwritten);
    QByteArray bytes;
    for (const HistoryRecord &record : m_unwritten)
        HistoryLine::appendTo(bytes, sample(record));
    if (writeLines(bytes)) {
        m_unwritten.clear();
        succeeded();
    }
}

bool HistoryCore::writeLines(const QByteArray &lines)
{
    QByteArray bytes = lines;
    const QFileInfo info(m_path);
    try {
        Persistence::AppPaths::ensureDirectory(info.absolutePath());
    } catch (const Error &error) {
        logWriteFailure(error.description());
        failed(error);
        return false;
    }

    if (!m_readFailed && fileState() == FileState::missing && !info.isSymLink()) {
        // The first lines make the file, atomically.
        try {
            Persistence::writeFileAtomically(m_path, bytes, Persistence::NewFileMode::ownerOnly);
        } catch (const Error &error) {
            logWriteFailure(error.description());
            failed(error);
            return false;
        }
        m_endsMidLine = false;
        return true;
    }

    // An existing file is only ever added to, never replaced by the batch,
    // and a missing one (a dangling symlink) is never made here.
    try {
        Persistence::RegularFile file(m_path, Persistence::RegularFile::Mode::append);
        // Readable by others after an earlier build or another tool: the
        // lines go on, and the file is private again.
        if (const auto refused = file.restrictToOwner(); refused && !m_toldNotPrivate) {
            m_toldNotPrivate = true;
            qCWarning(lcHistory).noquote()
                << QStringLiteral("History: couldn't make %1 private: %2").arg(m_path, *refused);
        }
        // A line cut off in the middle (a crash or power loss while
        // writing) is ended first, so the batch starts on a line of its own.
        bool endLine = m_endsMidLine || m_readFailed;
        const qint64 size = file.size();
        if (file.canRead()) {
            char last = '\n';
            endLine = size > 0 && ::pread(file.descriptor(), &last, 1, size - 1) == 1 && last != '\n';
        }
        if (endLine)
            bytes.prepend('\n');
        m_endsMidLine = true;
        try {
            file.append(bytes.constData(), bytes.size());
        } catch (const Error &) {
            // What part of the lines reached the file goes again, so that
            // writing them all later adds each line once.
            if (size >= 0 && ::ftruncate(file.descriptor(), size) == 0)
                m_endsMidLine = endLine;
            throw;
        }
        m_endsMidLine = false;
    } catch (const Error &error) {
        logWriteFailure(error.description());
        failed(error);
        return false;
    }
    return true;
}

bool HistoryCore::rewrite(bool mustLand)
{
    if (m_readFailed) {
        logRewriteFailure(QStringLiteral("%1 could not be read earlier; it is left as it is").arg(m_path));
        return false;
    }
    // Checked and unbuffered: a short write (a full disk) leaves the old
    // file as it was; the rewrite waits and is tried again.
    try {
        Persistence::AtomicFile save(m_path, Persistence::NewFileMode::ownerOnly);
        QByteArray chunk;
        chunk.reserve(writeChunk + 1024);
        for (const HistoryRecord &record : m_samples) {
            HistoryLine::appendTo(chunk, sample(record));
            if (chunk.size() >= writeChunk) {
                save.write(chunk);
                chunk.clear();
            }
        }
        save.write(chunk);
        save.commit();
    } catch (const Error &error) {
        logRewriteFailure(error.description());
        if (mustLand) {
            m_rewriteWaiting = true;
            failed(error);
        }
        return false;
    }
    m_endsMidLine = false;
    m_rewriteWaiting = false;
    m_unwritten.clear();
    succeeded();
    return true;
}

QList<UsageSample> HistoryCore::samples(const std::optional<AccountID> &account,
                                        const std::optional<MetricID> &metric, Timestamp since)
{
    loadIfNeeded();
    std::optional<quint32> accountIndex;
    std::optional<quint32> metricIndex;
    if (account && !(accountIndex = m_accounts.find(account->rawValue)))
        return {}; // never seen
    if (metric && !(metricIndex = m_metrics.find(metric->rawValue)))
        return {};
    QList<UsageSample> result;
    for (const HistoryRecord &record : m_samples) {
        if (accountIndex && record.account != *accountIndex)
            continue;
        if (metricIndex && record.metric != *metricIndex)
            continue;
        if (record.date >= since)
            result.append(sample(record));
    }
    return result;
}

QList<MetricRef> HistoryCore::series()
{
    loadIfNeeded();
    QList<MetricRef> result;
    QSet<quint64> seen;
    std::optional<quint64> previous;
    for (const HistoryRecord &record : m_samples) {
        const quint64 key = record.series();
        // Runs of one series skip the hash.
        if (previous == key)
            continue;
        previous = key;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(MetricRef{AccountID(m_accounts.text(record.account)), MetricID(m_metrics.text(record.metric))});
    }
    return result;
}

void HistoryCore::remove(const AccountID &account)
{
    loadIfNeeded();
    const auto index = m_accounts.find(account.rawValue);
    if (!index)
        return; // no sample was ever about it
    const auto removed = std::erase_if(m_samples, [&](const HistoryRecord &r) { return r.account == *index; });
    m_last.removeIf([&](const QHash<quint64, HistoryRecord>::iterator it) { return it.value().account == *index; });
    std::erase_if(m_unwritten, [&](const HistoryRecord &r) { return r.account == *index; });
    if (removed > 0)
        rewrite(true);
}

void HistoryCore::compact(Timestamp now)
{
    loadIfNeeded();
    const Timestamp cutoff = now - m_retention;
    const auto removed = std::erase_if(m_samples, [&](const HistoryRecord &r) { return r.date < cutoff; });
    if (removed == 0)
        return;
    qCInfo(lcHistory).noquote()
        << QStringLiteral("History: dropped %1 samples older than the retention period").arg(removed);
    rewrite(false);
}

} // namespace UsageEngine
