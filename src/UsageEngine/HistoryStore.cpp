/*
 * Runs history operations on a worker thread and hands back a future for the outcome. An operation
 * wraps a HistoryCore call in a lambda for post(), which starts the thread if needed and queues
 * the lambda to the store itself, so one thread works through the calls in order. After each one
 * the worker signals if the core's write failure has changed. The destructor queues a quit behind
 * the pending work and waits.
 */
#include "UsageEngine/HistoryStore.h"

#include "Persistence/AppPaths.h"
#include "UsageCore/Log.h"

#include <QFileInfo>
#include <QPromise>

#include <exception>
#include <type_traits>

namespace UsageEngine {

using namespace UsageCore;

QString HistoryStore::defaultPath()
{
    return Persistence::AppPaths::supportDirectory() + QStringLiteral("/history.jsonl");
}

HistoryStore::HistoryStore(QString path, Duration retention)
    : m_core(std::make_unique<HistoryCore>(std::move(path), retention))
{
    m_thread.setObjectName(QStringLiteral("history"));
    // From here on, calls queued to the store are delivered by the worker's event loop, and wait
    // in its queue until the thread is started.
    moveToThread(&m_thread);
    // The thread starts with the first call: a first start, with no history
    // yet, never needs it.
}

HistoryStore::~HistoryStore()
{
    if (!m_thread.isRunning())
        return;
    // Queued after every call made so far: they finish (and reach the
    // disk) before the thread ends.
    QMetaObject::invokeMethod(this, [thread = &m_thread] { thread->quit(); }, Qt::QueuedConnection);
    // Members are destroyed after this body, so waiting here keeps m_core alive for the queued
    // lambdas, which hold only a bare pointer to it.
    m_thread.wait();
}

template <typename T, typename Work>
QFuture<T> HistoryStore::post(Work work)
{
    if (!m_thread.isRunning())
        m_thread.start();
    // QPromise cannot be copied, so the queued lambda shares ownership of it through a pointer.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        this,
        [this, core = m_core.get(), promise, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    work(*core);
                } else {
                    promise->addResult(work(*core));
                }
            } catch (...) {
                qCWarning(lcHistory).noquote() << QStringLiteral("History: operation failed unexpectedly");
                promise->setException(std::current_exception());
            }
            // Also reached after an exception, and before the future finishes. Comparing with the
            // last text avoids repeats: failures "A", "A" and then none emit twice, "A" and the
            // empty text.
            const QString failure = core->writeFailure().value_or(QString());
            if (failure != m_reportedFailure) {
                m_reportedFailure = failure;
                Q_EMIT writeFailureChanged(failure);
            }
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

QFuture<void> HistoryStore::record(UsageSnapshot snapshot)
{
    return post<void>([snapshot = std::move(snapshot)](HistoryCore &core) { core.record(snapshot); });
}

QFuture<QList<UsageSample>> HistoryStore::samples(std::optional<AccountID> account, std::optional<MetricID> metric,
                                                  Timestamp since)
{
    return post<QList<UsageSample>>(
        [account = std::move(account), metric = std::move(metric), since](HistoryCore &core) {
            return core.samples(account, metric, since);
        });
}

QFuture<QList<MetricRef>> HistoryStore::series()
{
    return post<QList<MetricRef>>([](HistoryCore &core) { return core.series(); });
}

QFuture<void> HistoryStore::remove(AccountID account)
{
    return post<void>([account = std::move(account)](HistoryCore &core) { core.remove(account); });
}

QFuture<void> HistoryStore::retryWaiting()
{
    return post<void>([](HistoryCore &core) { core.retryWaiting(); });
}

QFuture<qsizetype> HistoryStore::heldBytes()
{
    return post<qsizetype>([](HistoryCore &core) { return core.heldBytes(); });
}

// The thread check comes first so that path() is read on the calling thread only while no worker
// is running.
QFuture<void> HistoryStore::compact(Timestamp now)
{
    // Before any other call and without a file there is nothing to drop.
    if (!m_thread.isRunning() && !QFileInfo::exists(m_core->path()))
        return QtFuture::makeReadyFuture();
    return post<void>([now](HistoryCore &core) { core.compact(now); });
}

} // namespace UsageEngine
