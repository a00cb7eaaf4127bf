#pragma once

#include "UsageEngine/HistoryRecord.h"
#include "UsageEngine/TextPool.h"
#include "UsageEngine/UsageSample.h"

#include "UsageCore/Error.h"

#include "UsageCore/AccountID.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/MetricRef.h"
#include "UsageCore/Timestamp.h"
#include "UsageCore/UsageSnapshot.h"

#include <QHash>
#include <QString>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace UsageEngine {

// The usage history itself: every sample in memory, kept on disk in one JSON
// Lines file. Its operations are synchronous and run one at a time on the
// history store's own thread (HistoryStore); tests and tools may use it
// directly. None of them throws: failures are logged.
class HistoryCore {
public:
    // A reading whose percent did not change is still recorded when at least
    // this long has passed since the last sample of its account and metric.
    static constexpr UsageCore::Duration heartbeat = 1800;

    // Nothing is read until the first operation.
    HistoryCore(QString path, UsageCore::Duration retention);

    // Records the window readings of a snapshot that the recording rule lets
    // through and appends them to the file.
    void record(const UsageCore::UsageSnapshot &snapshot);
    // Samples in the store's order whose account and metric match (any, when
    // not given) and whose date is at or after `since`.
    QList<UsageSample> samples(const std::optional<UsageCore::AccountID> &account,
                               const std::optional<UsageCore::MetricID> &metric, UsageCore::Timestamp since);
    // Each account and metric once, in the order of their first samples.
    QList<UsageCore::MetricRef> series();
    // Forgets the account's history; rewrites the file when anything went.
    void remove(const UsageCore::AccountID &account);
    // Drops samples older than the retention; rewrites the file when
    // anything went.
    void compact(UsageCore::Timestamp now);

    // Writes what could not be written before (samples whose append failed,
    // a rewrite that failed), if anything waits.
    void retryWaiting();
    // Why history waits to be written ("No space left on device"); none
    // when nothing waits.
    const std::optional<QString> &writeFailure() const { return m_writeFailure; }
    // Samples recorded but not yet in the file.
    qsizetype unwrittenCount() const { return qsizetype(m_unwritten.size()); }
    // The most samples kept waiting for the file; older ones are given up
    // for the file (they stay in memory for this run).
    static constexpr qsizetype maxUnwritten = 20000;

    // Reads the file unless it was read (or tried) before.
    void loadIfNeeded();
    // How many samples are in memory.
    qsizetype size() const { return qsizetype(m_samples.size()); }
    // The bytes the samples take in memory: the room their lists hold.
    qsizetype heldBytes() const
    {
        return qsizetype((m_samples.capacity() + m_unwritten.capacity()) * sizeof(HistoryRecord));
    }
    // Lines skipped by the last load because they did not decode.
    qsizetype unreadableLines() const { return m_unreadable; }
    // Lines the last load had to give to the full JSON decoder.
    qsizetype slowLines() const { return m_slowLines; }
    const QString &path() const { return m_path; }

    // The longest line read; a longer one is skipped as unreadable without
    // being held in memory.
    static constexpr qsizetype maxLineBytes = 64 << 10;

private:
    enum class FileState { missing, present, unknown };
    FileState fileState() const;
    // Adds the waiting samples and the batch at the end of the file.
    void append(const std::vector<HistoryRecord> &batch);
    // Returns whether the file was written.
    bool writeLines(const QByteArray &lines);
    // `mustLand`: a failed rewrite waits to be tried again (a removal); else
    // the old file simply stays (a compaction, tried at the next start).
    bool rewrite(bool mustLand);
    void failed(const UsageCore::Error &error);
    void succeeded();
    void loadFile();
    UsageSample sample(const HistoryRecord &record) const;

    QString m_path;
    UsageCore::Duration m_retention;
    // Every account and metric text the history has seen, once.
    TextPool m_accounts;
    TextPool m_metrics;
    std::vector<HistoryRecord> m_samples;
    // Per series (HistoryRecord::series()) the sample recorded last.
    QHash<quint64, HistoryRecord> m_last;
    bool m_loaded = false;
    // The file exists but could not be read: it is never replaced in this
    // run, so the history in it is not lost.
    bool m_readFailed = false;
    // The file as read ended inside a line (cut off while being written).
    bool m_endsMidLine = false;
    // Samples whose append failed, oldest first; a rewrite that failed.
    std::vector<HistoryRecord> m_unwritten;
    bool m_rewriteWaiting = false;
    // Said that the file could not be made private (said once a run).
    bool m_toldNotPrivate = false;
    std::optional<QString> m_writeFailure;
    qsizetype m_unreadable = 0;
    qsizetype m_slowLines = 0;
};

} // namespace UsageEngine
