#pragma once

#include "Auth/TokenSet.h"
#include "HTTP/CancelToken.h"

#include <QCoroTask>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>

namespace Auth {

// One token refresh in flight, shared by everyone who asked for it. The
// result is stored before done() is emitted, so a late joiner reads it
// without waiting.
class RefreshFlight : public QObject {
    Q_OBJECT
public:
    RefreshFlight() = default;

    bool isFinished() const { return m_finished; }
    // Fires the request's cancellation (sign-out).
    void cancel() { m_cancel.cancel(); }
    HTTP::CancelToken *cancelToken() { return &m_cancel; }

    void succeed(TokenSet tokens);
    void fail(std::exception_ptr error);

    // The flight's token set, or its error; waits while it runs.
    static QCoro::Task<TokenSet> join(std::shared_ptr<RefreshFlight> flight);

Q_SIGNALS:
    void done();

private:
    HTTP::CancelToken m_cancel;
    bool m_finished = false;
    std::optional<TokenSet> m_tokens;
    std::exception_ptr m_error;
};

} // namespace Auth
