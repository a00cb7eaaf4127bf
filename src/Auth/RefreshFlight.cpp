/*
 * Settles a shared refresh once, through succeed or fail, and lets join wait for that outcome or
 * read it later.
 */
#include "Auth/RefreshFlight.h"

#include <QCoroSignal>

namespace Auth {

void RefreshFlight::succeed(TokenSet tokens)
{
    // The first outcome stands; a later one is dropped without a signal.
    if (m_finished)
        return;
    m_tokens = std::move(tokens);
    m_finished = true;
    Q_EMIT done();
}

void RefreshFlight::fail(std::exception_ptr error)
{
    if (m_finished)
        return;
    m_error = std::move(error);
    m_finished = true;
    Q_EMIT done();
}

// The flight is held by value, which keeps it alive during the wait.
QCoro::Task<TokenSet> RefreshFlight::join(std::shared_ptr<RefreshFlight> flight)
{
    if (!flight->m_finished)
        co_await qCoro(flight.get(), &RefreshFlight::done);
    if (flight->m_error)
        std::rethrow_exception(flight->m_error);
    // Copied: QCoro's co_return of a non-const lvalue moves from it.
    const TokenSet tokens = *flight->m_tokens;
    co_return tokens;
}

} // namespace Auth
