/*
 * Builds one authenticated GET from a token set, sends it and turns the reply into a snapshot.
 * fetch() drives the rest: request() sets the headers, a non-success status is thrown before the
 * body is looked at, and CodexUsageParser then reads the body. The parser's own error is rethrown
 * as an HTTP::HTTPError, so a caller handles one error family.
 */
#include "ProviderCodex/CodexUsageSource.h"

#include "HTTP/AppUserAgent.h"
#include "HTTP/HTTPClient.h"
#include "HTTP/HTTPError.h"
#include "ProviderCodex/CodexIdentity.h"
#include "ProviderCodex/CodexParseError.h"
#include "ProviderCodex/CodexUsageParser.h"
#include "ProviderCodex/Tr.h"
#include "UsageCore/Clock.h"
#include "UsageCore/Log.h"

namespace ProviderCodex {

QUrl CodexUsageSource::defaultURL(const UsageEngine::Deployment &deployment)
{
    return UsageEngine::Deployment::resolve(deployment.chatGPT, u"backend-api/wham/usage");
}

// An empty `now` is replaced here, so m_now can be called later without a check; calling an empty
// std::function would throw.
CodexUsageSource::CodexUsageSource(HTTP::HTTPClient *http, QUrl url, Now now, QString openAIAPIHost)
    : m_http(http)
    , m_url(std::move(url))
    , m_now(now ? std::move(now) : Now([] { return UsageCore::SystemClock().now(); }))
    , m_openAIAPIHost(std::move(openAIAPIHost))
    , m_displayName(Tr::tr("ChatGPT usage API"))
{
}

UsageCore::SourceID CodexUsageSource::id() const
{
    return CodexUsageParser::source();
}

bool CodexUsageSource::isSafeHeaderValue(const QString &value)
{
    if (value.isEmpty())
        return false;
    // Space (0x20), line breaks and DEL (0x7F) all fall outside the range. Passing also means
    // toLatin1() in request() loses nothing.
    for (QChar c : value) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

HTTP::HTTPRequest CodexUsageSource::request(const Auth::TokenSet &tokens) const
{
    HTTP::HTTPRequest r;
    r.url = m_url;
    r.method = "GET";
    r.timeout = requestTimeout;
    r.setHeader("Authorization", "Bearer " + tokens.accessToken.toUtf8());
    r.setHeader("Accept", "application/json");
    r.setHeader("User-Agent", HTTP::AppUserAgent::value().toUtf8());
    if (const std::optional<QString> account = CodexIdentity::fromTokens(tokens, m_openAIAPIHost).chatGPTAccountID) {
        if (isSafeHeaderValue(*account))
            r.setHeader("ChatGPT-Account-Id", account->toLatin1());
        else
            qCInfo(UsageCore::lcCodex).noquote() << QStringLiteral("ignored malformed account id");
    }
    return r;
}

QCoro::Task<UsageCore::UsageSnapshot> CodexUsageSource::fetch(UsageEngine::Account account, Auth::TokenSet tokens) const
{
    // Copied first: the source may be dropped while the request is in flight.
    HTTP::HTTPClient *http = m_http;
    const Now now = m_now;

    // request() reads members, but it runs before the coroutine suspends. After the await only the
    // locals and the by-value parameters are used.
    const HTTP::HTTPResponse response = co_await http->send(request(tokens));
    if (!response.isSuccess())
        throw HTTP::HTTPError::from(response, now());

    qCDebug(UsageCore::lcCodex).noquote()
        << QStringLiteral("wham/usage shape: %1").arg(CodexUsageParser::shapeDescription(response.body));

    try {
        // now() is called after the answer has arrived, so waiting time does not make the snapshot
        // look older.
        co_return CodexUsageParser::parse(response.body, account.id, now());
    } catch (const CodexParseError &error) {
        throw HTTP::HTTPError::decoding(error.description());
    }
}

} // namespace ProviderCodex
