#pragma once

#include "UsageEngine/HistoryCore.h"
#include "UsageEngine/UsageSample.h"

#include "UsageCore/AccountID.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/MetricRef.h"
#include "UsageCore/Timestamp.h"
#include "UsageCore/UsageSnapshot.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>
#include <optional>

namespace UsageEngine {

// The usage history service. The object lives on a worker thread of its own;
// every call posts its work there (queued, so calls run in the order made)
// and returns a future that a coroutine on the GUI thread can co_await. The
// GUI thread never reads or writes the file itself.
//
// Delete the store from the thread that created it (not with deleteLater):
// the destructor lets the calls already made finish, then stops the thread.
class HistoryStore : public QObject {
    Q_OBJECT

public:
    // 90 days.
    static constexpr UsageCore::Duration defaultRetention = 7776000;
    static constexpr UsageCore::Duration heartbeat = HistoryCore::heartbeat;
    // "history.jsonl" in the application data folder.
    static QString defaultPath();

    // Nothing is read, and the worker thread does not start, until the
    // first call.
    HistoryStore(QString path, UsageCore::Duration retention);
    ~HistoryStore() override;

    QFuture<void> record(UsageCore::UsageSnapshot snapshot);
    QFuture<QList<UsageSample>> samples(std::optional<UsageCore::AccountID> account,
                                        std::optional<UsageCore::MetricID> metric, UsageCore::Timestamp since);
    QFuture<QList<UsageCore::MetricRef>> series();
    QFuture<void> remove(UsageCore::AccountID account);
    QFuture<void> compact(UsageCore::Timestamp now);
    // Writes what waits to be written (failed appends, a failed removal).
    QFuture<void> retryWaiting();
    // The bytes the samples take in memory (HistoryCore::heldBytes()).
    QFuture<qsizetype> heldBytes();

    // The worker thread (for tests that check where the work runs).
    QThread *workerThread() { return &m_thread; }

Q_SIGNALS:
    // Samples wait to be written, and why ("No space left on device"), or
    // (empty) nothing waits any more. Emitted on the worker thread.
    void writeFailureChanged(const QString &reason);

private:
    template <typename T, typename Work>
    QFuture<T> post(Work work);

    QThread m_thread;
    std::unique_ptr<HistoryCore> m_core;
    // What writeFailureChanged() said last; worker thread only.
    QString m_reportedFailure;
};

} // namespace UsageEngine
