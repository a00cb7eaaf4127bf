#pragma once

#include "HTTP/HTTPRequest.h"
#include "ProviderClaude/ClaudePlanCache.h"
#include "UsageEngine/Deployment.h"
#include "UsageEngine/UsageSource.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace HTTP {
class HTTPClient;
}

namespace ProviderClaude {

// The usage source of Claude subscription accounts: one request to the usage
// endpoint, parsed into a snapshot, plus the account's plan from the profile
// endpoint, asked at most once per plan cache period while it answers.
// Copies share one plan cache. Fetches run on the GUI thread.
class ClaudeUsageSource : public UsageEngine::UsageSource {
public:
    using Now = std::function<UsageCore::Timestamp()>;

    static constexpr double requestTimeout = 15;
    static constexpr UsageCore::Duration defaultPlanMaxAge = 21600;

    // The Claude API host + "api/oauth/usage".
    static QUrl defaultURL(const UsageEngine::Deployment &deployment = {});

    // `profileURL` none: no plan is ever looked up. `now` defaults to the
    // system wall clock. The HTTP client must outlive the source.
    ClaudeUsageSource(HTTP::HTTPClient *http, QUrl url, std::optional<QUrl> profileURL,
                      UsageCore::Duration planMaxAge = defaultPlanMaxAge, Now now = {});

    UsageCore::SourceID id() const override;
    UsageCore::ProviderID provider() const override { return UsageCore::ProviderID::claude; }
    // "Claude OAuth usage API"
    QString displayName() const override { return m_displayName; }

    const QUrl &url() const { return m_url; }
    const std::optional<QUrl> &profileURL() const { return m_profileURL; }
    const std::shared_ptr<ClaudePlanCache> &plans() const { return m_plans; }

    // Throws HTTP::HTTPError: the client's transport errors, a rejected
    // answer (status, with Retry-After; or a Cloudflare challenge), or
    // decoding when the body is not a JSON object.
    QCoro::Task<UsageCore::UsageSnapshot> fetch(UsageEngine::Account account, Auth::TokenSet tokens) const override;

    // The GET request for either endpoint, headers in the order sent.
    static HTTP::HTTPRequest request(const QUrl &url, const QString &accessToken);

private:
    // Never throws: a failed profile request gives the last plan of any age.
    QCoro::Task<std::optional<UsageCore::PlanInfo>> plan(UsageCore::AccountID account, QString accessToken) const;

    HTTP::HTTPClient *m_http;
    QUrl m_url;
    std::optional<QUrl> m_profileURL;
    Now m_now;
    std::shared_ptr<ClaudePlanCache> m_plans;
    QString m_displayName;
};

} // namespace ProviderClaude
