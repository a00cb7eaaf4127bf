/*
 * Plays the browser-facing and token halves of an OAuth login as two routes on the HTTP fake. The
 * authorize route is computed per visit from a queued or standing behaviour, while the token route
 * is a fixed answer that setToken() replaces.
 */
#include "FakeOAuthServer.h"

FakeOAuthServer::FakeOAuthServer(QObject *parent) : QObject(parent)
{
    m_http.route("GET", QString::fromLatin1(authorizePath), [this](const FakeRequest &r) { return authorize(r); });
    setToken(FakeResponse::json(200, defaultTokenBody()));
}

void FakeOAuthServer::setToken(FakeResponse response)
{
    m_http.route("POST", QString::fromLatin1(tokenPath), std::move(response));
}

QByteArray FakeOAuthServer::defaultTokenBody()
{
    return R"({"access_token":"fake-access","refresh_token":"fake-refresh","expires_in":3600,"scope":"read write","token_type":"Bearer"})";
}

FakeResponse FakeOAuthServer::authorize(const FakeRequest &request)
{
    // Taken before the request is checked, so a visit refused with 400 still uses up a queued
    // behaviour.
    const Authorize behaviour = m_authorizeQueue.isEmpty() ? m_authorize : m_authorizeQueue.dequeue();
    const QString redirect = request.query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    if (redirect.isEmpty())
        return FakeResponse::text(400, "missing redirect_uri");
    const QString state = behaviour.state.value_or(request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    QUrlQuery back;
    // An error takes precedence: with one set, no code is sent whatever omitCode says.
    if (behaviour.error) {
        back.addQueryItem(QStringLiteral("error"), *behaviour.error);
        if (behaviour.errorDescription)
            back.addQueryItem(QStringLiteral("error_description"), *behaviour.errorDescription);
    } else if (!behaviour.omitCode) {
        back.addQueryItem(QStringLiteral("code"), behaviour.code);
    }
    back.addQueryItem(QStringLiteral("state"), state);
    QUrl target(redirect);
    // Replaces any query that the redirect_uri already had.
    target.setQuery(back);
    return FakeResponse::redirect(302, target.toString(QUrl::FullyEncoded).toUtf8());
}
