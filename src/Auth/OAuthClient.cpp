/*
 * Runs the two token grants, authorization code and refresh, against one token endpoint. The
 * public methods copy the client's settings into free coroutines, which build name/value pairs and
 * hand them to the shared post. That step sends the request, turns a successful body into a
 * TokenSet stamped with the client's clock, and maps HTTP failures to OAuthError. A refresh answer
 * is then merged over the old set, while a code exchange must bring its own refresh token.
 */
#include "Auth/OAuthClient.h"

#include "Auth/FormEncoding.h"
#include "Auth/JWTClaims.h"
#include "Auth/OAuthError.h"
#include "HTTP/AppUserAgent.h"
#include "HTTP/HTTPError.h"
#include "UsageCore/Json.h"
#include "UsageCore/NumberText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cmath>

namespace Auth {

namespace {

using Pairs = QList<std::pair<QString, QString>>;

// Seconds since the Unix epoch, with the fraction kept.
UsageCore::Timestamp systemNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Zero is accepted and means the token expires at once. A negative, infinite or NaN lifetime
// counts as not given, so the caller can fall back to the token's own claims.
std::optional<double> usableLifetime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

// The one request path of every token operation. Everything arrives by value.
QCoro::Task<TokenResponse> post(OAuthClientConfig config, HTTP::HTTPClient *http, OAuthClient::Now now, Pairs pairs,
                                OAuthClientConfig::Encoding encoding, QPointer<HTTP::CancelToken> cancel)
{
    HTTP::HTTPRequest request;
    request.url = config.tokenURL;
    request.method = "POST";
    request.timeout = OAuthClient::tokenRequestTimeout;
    request.cancel = cancel;
    request.setHeader("Accept", "application/json");
    request.setHeader("User-Agent", HTTP::AppUserAgent::value().toUtf8());
    for (auto it = config.tokenHeaders.cbegin(); it != config.tokenHeaders.cend(); ++it)
        request.setHeader(it.key().toUtf8(), it.value().toUtf8());
    request.setHeader("Content-Type", encoding == OAuthClientConfig::Encoding::json
                                          ? QByteArray("application/json")
                                          : QByteArray("application/x-www-form-urlencoded"));
    request.body = OAuthClient::encodeBody(pairs, encoding);

    HTTP::HTTPResponse response;
    try {
        response = co_await http->send(request);
    } catch (const HTTP::HTTPError &error) {
        // Reported as a cancellation only when the caller's own token has fired; other transport
        // errors stay tokenEndpoint errors. The QPointer is tested first because the token may
        // have been destroyed during the wait.
        if (error.isCancelled() && cancel && cancel->isCancelled())
            throw OAuthError::cancelled();
        throw OAuthError::tokenEndpoint(error);
    }
    if (response.isSuccess()) {
        // The clock is read after the answer arrives, so a relative lifetime counts from receipt
        // and not from sending.
        const UsageCore::Timestamp at = now();
        TokenResponse result{OAuthClient::parseTokenResponse(response.body, at), response.body};
        // Registers the new tokens with the redactor before any caller sees them.
        result.tokens.rememberForRedaction();
        co_return result;
    }
    // Only a 400 or 401 with this code means the grant itself was refused and a new sign-in is
    // needed. The same code under status 403, say, is an ordinary tokenEndpoint error.
    if ((response.status == 400 || response.status == 401)
        && OAuthClient::errorCode(response.body) == QStringLiteral("invalid_grant"))
        throw OAuthError::invalidGrant();
    throw OAuthError::tokenEndpoint(HTTP::HTTPError::from(response));
}

QCoro::Task<TokenResponse> exchange(OAuthClientConfig config, HTTP::HTTPClient *http, OAuthClient::Now now,
                                    QString code, QString redirectURI, PKCE pkce, std::optional<QString> state,
                                    QPointer<HTTP::CancelToken> cancel)
{
    Pairs pairs{
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("client_id"), config.clientID},
        {QStringLiteral("code"), code},
        {QStringLiteral("redirect_uri"), redirectURI},
        {QStringLiteral("code_verifier"), pkce.verifier},
    };
    // state goes into JSON bodies only; a form exchange leaves it out even when the caller passes
    // one.
    if (state && config.codeExchangeEncoding == OAuthClientConfig::Encoding::json)
        pairs.append({QStringLiteral("state"), *state});
    // Copied out first, so that nothing reads config in the same call that moves it.
    const auto encoding = config.codeExchangeEncoding;
    TokenResponse result = co_await post(std::move(config), http, std::move(now), std::move(pairs), encoding, cancel);
    // A first sign-in has no older set to supply a refresh token, so an answer without one fails
    // here.
    if (!result.tokens.refreshToken)
        throw OAuthError::noRefreshToken();
    co_return result;
}

QCoro::Task<TokenSet> exchangeTokens(QCoro::Task<TokenResponse> task)
{
    TokenResponse result = co_await std::move(task);
    co_return result.tokens;
}

// Sends the set's refresh token and lays the answer over the old set, so a provider that returns
// no new refresh token leaves the old one in use. A set without one fails before any request is
// made.
QCoro::Task<TokenSet> refreshTokens(OAuthClientConfig config, HTTP::HTTPClient *http, OAuthClient::Now now,
                                    TokenSet tokens, QPointer<HTTP::CancelToken> cancel)
{
    if (!tokens.refreshToken)
        throw OAuthError::noRefreshToken();
    // Done before the request, so the redactor already knows the old tokens if sending fails.
    tokens.rememberForRedaction();
    Pairs pairs{
        {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
        {QStringLiteral("client_id"), config.clientID},
        {QStringLiteral("refresh_token"), *tokens.refreshToken},
    };
    if (config.refreshIncludesScope)
        pairs.append({QStringLiteral("scope"), config.scopes.join(u' ')});
    const auto encoding = config.refreshEncoding;
    const TokenResponse fresh = co_await post(std::move(config), http, std::move(now), std::move(pairs), encoding, cancel);
    co_return tokens.merging(fresh.tokens);
}

} // namespace

// An empty now is replaced by the system clock here, so later code can call it without a check.
OAuthClient::OAuthClient(OAuthClientConfig config, HTTP::HTTPClient *http, Now now)
    : m_config(std::move(config)), m_http(http), m_now(now ? std::move(now) : Now(systemNow))
{
}

// A plain function that hands copies of the members to a free coroutine. Making it a coroutine
// itself would tie the running task to this object.
QCoro::Task<TokenResponse> OAuthClient::exchangeCodeWithResponse(QString code, QString redirectURI, PKCE pkce,
                                                                 std::optional<QString> state,
                                                                 QPointer<HTTP::CancelToken> cancel) const
{
    return exchange(m_config, m_http, m_now, std::move(code), std::move(redirectURI), std::move(pkce),
                    std::move(state), cancel);
}

QCoro::Task<TokenSet> OAuthClient::exchangeCode(QString code, QString redirectURI, PKCE pkce,
                                                std::optional<QString> state, QPointer<HTTP::CancelToken> cancel) const
{
    return exchangeTokens(exchangeCodeWithResponse(std::move(code), std::move(redirectURI), std::move(pkce),
                                                   std::move(state), cancel));
}

QCoro::Task<TokenSet> OAuthClient::refresh(TokenSet tokens, QPointer<HTTP::CancelToken> cancel)
{
    return refreshTokens(m_config, m_http, m_now, std::move(tokens), cancel);
}

QByteArray OAuthClient::encodeBody(const QList<std::pair<QString, QString>> &pairs,
                                   OAuthClientConfig::Encoding encoding)
{
    if (encoding == OAuthClientConfig::Encoding::form)
        return FormEncoding::encode(pairs).toUtf8();
    QJsonObject object;
    for (const auto &[name, value] : pairs)
        object.insert(name, value);
    return UsageCore::Json::compact(object);
}

TokenSet OAuthClient::parseTokenResponse(const QByteArray &body, UsageCore::Timestamp now)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw OAuthError::invalidTokenResponse(QStringLiteral("not a JSON object"));
    const QJsonObject o = document.object();

    const QJsonValue access = o.value(QStringLiteral("access_token"));
    // isSendable is tested apart from isUsable so that only an over-long token gets the second
    // message; one with a space or line break is reported as missing.
    if (!access.isString() || access.toString().isEmpty() || !TokenSet::isSendable(access.toString()))
        throw OAuthError::invalidTokenResponse(QStringLiteral("missing access_token"));
    if (!TokenSet::isUsable(access.toString()))
        throw OAuthError::invalidTokenResponse(QStringLiteral("access_token too long"));

    TokenSet set;
    set.accessToken = access.toString();
    set.obtainedAt = now;

    // A number and numeric text are both accepted: expires_in 3600 or "3600", received at 1000,
    // gives expiresAt 4600.
    std::optional<double> lifetime;
    const QJsonValue expiresIn = o.value(QStringLiteral("expires_in"));
    if (expiresIn.isDouble())
        lifetime = usableLifetime(expiresIn.toDouble());
    else if (expiresIn.isString())
        if (const auto parsed = UsageCore::NumberText::parseCDouble(expiresIn.toString()))
            lifetime = usableLifetime(*parsed);
    // Without a usable expires_in, the access token is tried as a JWT for its own expiry. If that
    // yields nothing either, expiresAt stays unset and needsRefresh returns false for this set.
    if (lifetime)
        set.expiresAt = now + *lifetime;
    else if (const auto claims = JWTClaims::fromToken(set.accessToken))
        set.expiresAt = claims->expiresAt();

    // Repeated spaces yield no empty scopes. An absent scope leaves the list empty, and merging
    // then keeps the old scopes.
    const QJsonValue scope = o.value(QStringLiteral("scope"));
    if (scope.isString())
        set.scopes = scope.toString().split(u' ', Qt::SkipEmptyParts);

    // A refresh or identity token that could not go out as it is (a line
    // break, a control character, megabytes) spoils the whole answer:
    // nothing of it is stored.
    const QJsonValue refresh = o.value(QStringLiteral("refresh_token"));
    // An empty string counts as absent, so a refresh keeps the earlier token.
    if (refresh.isString() && !refresh.toString().isEmpty()) {
        if (!TokenSet::isUsable(refresh.toString()))
            throw OAuthError::invalidTokenResponse(QStringLiteral("unusable refresh_token"));
        set.refreshToken = refresh.toString();
    }
    const QJsonValue id = o.value(QStringLiteral("id_token"));
    if (id.isString() && !id.toString().isEmpty()) {
        if (!TokenSet::isUsable(id.toString()))
            throw OAuthError::invalidTokenResponse(QStringLiteral("unusable id_token"));
        set.idToken = id.toString();
    }
    return set;
}

// A body that is not a JSON object, such as an HTML error page, gives nullopt, and post then
// reports the HTTP failure.
std::optional<QString> OAuthClient::errorCode(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QStringLiteral("error"));
    if (value.isString())
        return value.toString();
    if (value.isObject()) {
        // A code that is not text, such as the number 400, is passed over in favour of type.
        const QJsonObject inner = value.toObject();
        if (inner.value(QStringLiteral("code")).isString())
            return inner.value(QStringLiteral("code")).toString();
        if (inner.value(QStringLiteral("type")).isString())
            return inner.value(QStringLiteral("type")).toString();
    }
    return std::nullopt;
}

} // namespace Auth
