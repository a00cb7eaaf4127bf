#pragma once

#include "HTTP/HTTPRequest.h"
#include "UsageEngine/Deployment.h"
#include "UsageEngine/UsageSource.h"

#include <QUrl>

#include <functional>

namespace HTTP {
class HTTPClient;
}

namespace ProviderCodex {

// The usage source of ChatGPT/Codex accounts: one request to the ChatGPT
// usage endpoint, parsed into a snapshot with its plan. Fetches run on the
// GUI thread.
class CodexUsageSource : public UsageEngine::UsageSource {
public:
    using Now = std::function<UsageCore::Timestamp()>;

    static constexpr double requestTimeout = 60;

    // The ChatGPT host + "backend-api/wham/usage".
    static QUrl defaultURL(const UsageEngine::Deployment &deployment = {});

    // `now` defaults to the system wall clock; `openAIAPIHost` names the
    // token claims the account identifier is read from. The HTTP client must
    // outlive the source.
    CodexUsageSource(HTTP::HTTPClient *http, QUrl url, Now now = {},
                     QString openAIAPIHost = UsageEngine::Deployment().openAIAPIHost);

    UsageCore::SourceID id() const override;
    UsageCore::ProviderID provider() const override { return UsageCore::ProviderID::codex; }
    // "ChatGPT usage API"
    QString displayName() const override { return m_displayName; }
    const QUrl &url() const { return m_url; }

    // Throws HTTP::HTTPError: the client's transport errors, a rejected
    // answer (status, with Retry-After; or a Cloudflare challenge), or
    // decoding when the body is not a JSON object.
    QCoro::Task<UsageCore::UsageSnapshot> fetch(UsageEngine::Account account, Auth::TokenSet tokens) const override;

    // The request, headers in the order sent. "ChatGPT-Account-Id" carries
    // the tokens' ChatGPT account when they name one made only of visible
    // ASCII (0x21–0x7E); any other value is left out and logged.
    HTTP::HTTPRequest request(const Auth::TokenSet &tokens) const;

    // Every byte visible ASCII, and at least one.
    static bool isSafeHeaderValue(const QString &value);

private:
    HTTP::HTTPClient *m_http;
    QUrl m_url;
    Now m_now;
    QString m_openAIAPIHost;
    QString m_displayName;
};

} // namespace ProviderCodex
