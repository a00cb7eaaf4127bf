/*
 * Drives one browser sign-in from start to finish. The listener is opened first because its port
 * goes into the redirect address; then the browser is sent to the authorization URL, the code is
 * awaited, and it is exchanged with the same redirect address, verifier and state. run is
 * runWithResponse with the raw body dropped.
 */
#include "Auth/OAuthSignIn.h"

#include "Auth/LoopbackRedirectServer.h"
#include "Auth/OAuthError.h"
#include "Auth/PKCE.h"
#include "Auth/SecureRandom.h"
#include "Auth/Tr.h"
#include "Net/LoopbackHost.h"

namespace Auth {

namespace {

QCoro::Task<TokenResponse> signIn(OAuthClient client, UsageCore::Duration timeout,
                                  Platform::ContinuousTimerFactory timers, BrowserOpener opener,
                                  QPointer<HTTP::CancelToken> cancel)
{
    const OAuthClientConfig config = client.config();
    // Checked before a listener or secret exists, so a refusal leaves nothing to undo. A missing
    // opener gets the same error.
    if (!opener.open || !opener.mayOpen(config.authorizeURL)) {
        throw OAuthError::authorizationFailed(QStringLiteral("insecure_authorize_url"),
                                              Tr::tr("The sign-in page isn't a secure https address."));
    }
    const PKCE pkce;
    const QString state = SecureRandom::token(32);
    // Stops (and closes) the listener when this frame ends, on every way out.
    const std::unique_ptr<LoopbackRedirectServer> server = LoopbackRedirectServer::start(
        config.redirectPorts, config.redirectPath, state, config.redirectHost, std::move(timers));
    // The port is known only now: the listener may have taken a later entry of redirectPorts, or a
    // free port for 0.
    const QString redirectURI = config.redirectURI(server->port());
    const QUrl url = config.authorizationURL(redirectURI, pkce, state);
    // Last point at which a cancelled sign-in can still avoid opening the browser.
    if (cancel && cancel->isCancelled())
        throw OAuthError::cancelled();

    co_await opener.open(url);
    const QString code = co_await server->waitForCode(timeout, cancel);
    TokenResponse result = co_await client.exchangeCodeWithResponse(code, redirectURI, pkce, state, cancel);
    server->stop();
    co_return result;
}

QCoro::Task<TokenSet> tokensOnly(QCoro::Task<TokenResponse> task)
{
    TokenResponse result = co_await std::move(task);
    co_return result.tokens;
}

} // namespace

// https passes for any host; plain http needs both the flag and a loopback host.
bool BrowserOpener::mayOpen(const QUrl &url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == u"https")
        return true;
    return allowsLoopbackHttp && url.scheme() == u"http" && Net::isLoopbackHost(url.host());
}

OAuthSignIn::OAuthSignIn(OAuthClient client, UsageCore::Duration timeout, Platform::ContinuousTimerFactory timers)
    : m_client(std::move(client)), m_timeout(timeout), m_timers(std::move(timers))
{
}

QCoro::Task<TokenResponse> OAuthSignIn::runWithResponse(BrowserOpener opener, QPointer<HTTP::CancelToken> cancel) const
{
    return signIn(m_client, m_timeout, m_timers, std::move(opener), cancel);
}

QCoro::Task<TokenSet> OAuthSignIn::run(BrowserOpener opener, QPointer<HTTP::CancelToken> cancel) const
{
    return tokensOnly(runWithResponse(std::move(opener), cancel));
}

} // namespace Auth
