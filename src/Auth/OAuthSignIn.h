#pragma once

#include "Auth/OAuthClient.h"
#include "HTTP/CancelToken.h"
#include "Platform/ContinuousTimer.h"
#include "UsageCore/Timestamp.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <functional>

namespace Auth {

// Hands the authorization URL to the user's browser. The application opens
// only https URLs; a test opener may also accept http on a loopback host.
struct BrowserOpener {
    std::function<QCoro::Task<void>(QUrl)> open;
    bool allowsLoopbackHttp = false;

    bool mayOpen(const QUrl &url) const;
};

// One interactive browser sign-in: PKCE, a fresh state, the loopback
// listener, the browser, the wait for the redirect and the code exchange.
// The listener is stopped on every way out. Throws OAuthError (or
// LoopbackListenError when no listener could be opened for another reason).
class OAuthSignIn {
public:
    static constexpr UsageCore::Duration defaultTimeout = 300.0;

    OAuthSignIn(OAuthClient client, UsageCore::Duration timeout, Platform::ContinuousTimerFactory timers = {});

    const OAuthClient &client() const { return m_client; }
    UsageCore::Duration timeout() const { return m_timeout; }

    // The tokens and the token endpoint's answer exactly as received.
    QCoro::Task<TokenResponse> runWithResponse(BrowserOpener opener, QPointer<HTTP::CancelToken> cancel = {}) const;
    QCoro::Task<TokenSet> run(BrowserOpener opener, QPointer<HTTP::CancelToken> cancel = {}) const;

private:
    OAuthClient m_client;
    UsageCore::Duration m_timeout;
    Platform::ContinuousTimerFactory m_timers;
};

} // namespace Auth
