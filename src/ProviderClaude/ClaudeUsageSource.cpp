/*
 * Fetches one Claude account's usage and joins the account's plan to it. fetch() sends the usage
 * request, logs the answer's shape, parses it and only then asks plan(), so a failed usage request
 * costs no profile request. The two stages treat failure differently: usage failures leave fetch()
 * as exceptions, while profile failures are logged and replaced by the last plan the cache holds.
 */
#include "ProviderClaude/ClaudeUsageSource.h"

#include "HTTP/AppUserAgent.h"
#include "HTTP/HTTPClient.h"
#include "HTTP/HTTPError.h"
#include "ProviderClaude/ClaudeAuth.h"
#include "ProviderClaude/ClaudeParseError.h"
#include "ProviderClaude/ClaudeProfile.h"
#include "ProviderClaude/ClaudeUsageParser.h"
#include "ProviderClaude/Tr.h"
#include "UsageCore/Clock.h"
#include "UsageCore/Log.h"

#include <exception>

namespace ProviderClaude {

QUrl ClaudeUsageSource::defaultURL(const UsageEngine::Deployment &deployment)
{
    return UsageEngine::Deployment::resolve(deployment.claudeAPI, u"api/oauth/usage");
}

// Calling an empty clock function would throw, so it is replaced here and the other methods can
// call m_now unchecked. The display name is translated once, at construction, and keeps that
// language afterwards.
ClaudeUsageSource::ClaudeUsageSource(HTTP::HTTPClient *http, QUrl url, std::optional<QUrl> profileURL,
                                     UsageCore::Duration planMaxAge, Now now)
    : m_http(http)
    , m_url(std::move(url))
    , m_profileURL(std::move(profileURL))
    , m_now(now ? std::move(now) : Now([] { return UsageCore::SystemClock().now(); }))
    , m_plans(std::make_shared<ClaudePlanCache>(planMaxAge))
    , m_displayName(Tr::tr("Claude OAuth usage API"))
{
}

UsageCore::SourceID ClaudeUsageSource::id() const
{
    return ClaudeUsageParser::source();
}

HTTP::HTTPRequest ClaudeUsageSource::request(const QUrl &url, const QString &accessToken)
{
    HTTP::HTTPRequest r;
    r.url = url;
    r.method = "GET";
    r.timeout = requestTimeout;
    r.setHeader("Authorization", "Bearer " + accessToken.toUtf8());
    const auto beta = ClaudeAuth::betaHeader();
    r.setHeader(beta.first, beta.second);
    r.setHeader("Accept", "application/json");
    r.setHeader("User-Agent", HTTP::AppUserAgent::value().toUtf8());
    return r;
}

QCoro::Task<UsageCore::UsageSnapshot> ClaudeUsageSource::fetch(UsageEngine::Account account, Auth::TokenSet tokens) const
{
    // Everything the rest needs is copied first: the source may be dropped
    // while the request is in flight.
    HTTP::HTTPClient *http = m_http;
    const Now now = m_now;
    const ClaudeUsageSource self = *this;

    const HTTP::HTTPResponse response = co_await http->send(request(self.m_url, tokens.accessToken));
    if (!response.isSuccess())
        throw HTTP::HTTPError::from(response, now());

    // Logged before parsing, so that a body the parser rejects still leaves its shape in the log.
    qCInfo(UsageCore::lcClaude).noquote()
        << QStringLiteral("oauth/usage shape: %1").arg(ClaudeUsageParser::shapeDescription(response.body));

    UsageCore::UsageSnapshot snapshot;
    try {
        snapshot = ClaudeUsageParser::parse(response.body, account.id, now(), ClaudeUsageParser::source());
    } catch (const ClaudeParseError &error) {
        // The parser's error is turned into an HTTPError, the type that callers of fetch() are
        // told to expect.
        throw HTTP::HTTPError::decoding(error.description());
    }

    // Called on the copy, because plan() reads its members when this object may already be gone.
    snapshot.plan = co_await self.plan(account.id, tokens.accessToken);
    co_return snapshot;
}

QCoro::Task<std::optional<UsageCore::PlanInfo>> ClaudeUsageSource::plan(UsageCore::AccountID account,
                                                                        QString accessToken) const
{
    if (!m_profileURL)
        co_return std::nullopt;
    HTTP::HTTPClient *http = m_http;
    const std::shared_ptr<ClaudePlanCache> plans = m_plans;
    const QUrl profileURL = *m_profileURL;
    // One time serves both the lookup and the store, so a plan's age counts from before the
    // request. With the default of 21600 seconds it stays fresh for six hours.
    const UsageCore::Timestamp t = m_now();

    const ClaudePlanCache::Lookup cached = plans->fresh(account, t);
    if (cached.isFresh())
        co_return cached.plan;

    QString failure;
    try {
        const HTTP::HTTPResponse response = co_await http->send(request(profileURL, accessToken));
        if (!response.isSuccess())
            throw HTTP::HTTPError::from(response, t);
        qCInfo(UsageCore::lcClaude).noquote()
            << QStringLiteral("oauth/profile shape: %1").arg(ClaudeProfile::shapeDescription(response.body));
        std::optional<UsageCore::PlanInfo> found = ClaudeProfile::plan(response.body);
        // Passed on even when the answer names no plan, because that is an answer too.
        plans->store(found, account, t);
        co_return found;
    } catch (const UsageCore::Error &error) {
        failure = error.description();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Nothing was stored on this path, so the next call asks the profile endpoint again.
    qCInfo(UsageCore::lcClaude).noquote() << QStringLiteral("oauth/profile failed: %1").arg(failure);
    co_return plans->last(account);
}

} // namespace ProviderClaude
