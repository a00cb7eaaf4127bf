#pragma once

#include "Auth/OAuthClientConfig.h"
#include "Auth/PKCE.h"
#include "Auth/TokenRefreshing.h"
#include "Auth/TokenSet.h"
#include "HTTP/CancelToken.h"
#include "HTTP/HTTPClient.h"
#include "UsageCore/Timestamp.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace Auth {

// The token endpoint's answer to a code exchange: the tokens and the raw body.
struct TokenResponse {
    TokenSet tokens;
    QByteArray body;
};

// A provider's OAuth 2.0 client: authorization-code exchange with PKCE and
// the refresh-token grant. Every operation throws OAuthError. The HTTP client
// must outlive every call. Calls copy what they need before they suspend, so
// the OAuthClient value itself may go away while one is in flight.
class OAuthClient : public TokenRefreshing {
public:
    using Now = std::function<UsageCore::Timestamp()>;

    // `now` defaults to the system wall clock.
    OAuthClient(OAuthClientConfig config, HTTP::HTTPClient *http, Now now = {});

    const OAuthClientConfig &config() const { return m_config; }
    HTTP::HTTPClient *http() const { return m_http; }
    UsageCore::Timestamp now() const { return m_now(); }

    QCoro::Task<TokenSet> exchangeCode(QString code, QString redirectURI, PKCE pkce,
                                       std::optional<QString> state,
                                       QPointer<HTTP::CancelToken> cancel = {}) const;
    QCoro::Task<TokenResponse> exchangeCodeWithResponse(QString code, QString redirectURI, PKCE pkce,
                                                        std::optional<QString> state,
                                                        QPointer<HTTP::CancelToken> cancel = {}) const;
    QCoro::Task<TokenSet> refresh(TokenSet tokens, QPointer<HTTP::CancelToken> cancel = {}) override;

    // Throws OAuthError::invalidTokenResponse when the answer cannot be used.
    static TokenSet parseTokenResponse(const QByteArray &body, UsageCore::Timestamp now);
    // The OAuth error code of an answer: "error" as text, or "error"."code",
    // else "error"."type".
    static std::optional<QString> errorCode(const QByteArray &body);
    // The body of a token request in the given encoding (JSON: sorted keys,
    // compact, slashes escaped; the later of two equal names wins).
    static QByteArray encodeBody(const QList<std::pair<QString, QString>> &pairs,
                                 OAuthClientConfig::Encoding encoding);

    static constexpr double tokenRequestTimeout = 60.0;

private:
    OAuthClientConfig m_config;
    HTTP::HTTPClient *m_http;
    Now m_now;
};

} // namespace Auth
