/*
 * Lets coroutines wait for a one-time event, using a flag for those that come late and a signal
 * for those already waiting.
 */
#include "UsageEngine/Completion.h"

#include <QCoroSignal>

namespace UsageEngine {

void Completion::finish()
{
    if (m_done)
        return;
    // The flag is set before the signal, so a waiter resumed by it already sees the event as done,
    // and a nested finish() returns without emitting again.
    m_done = true;
    Q_EMIT done();
}

QCoro::Task<void> Completion::wait(std::shared_ptr<Completion> completion)
{
    if (!completion->m_done)
        co_await qCoro(completion.get(), &Completion::done);
}

} // namespace UsageEngine
