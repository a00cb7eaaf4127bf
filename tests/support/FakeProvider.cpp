/*
 * Puts the login, token, usage, profile and status endpoints of two providers on one HTTP fake.
 * The constructor gives each endpoint a standing answer, so a test scripts only what it wants
 * different. set() and enqueue() find the route through path() and methodOf(), which must agree
 * with the constructor's registrations. The token bodies and unsigned JWTs are built here, while
 * usage, profile and status bodies come from fixture files.
 */
#include "FakeProvider.h"

#include "TestEnvironment.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace {

// The bytes FB FF are "+/8=" in plain base64 and "-_8" here, the unpadded form that JWT parts use.
QByteArray base64url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

FakeProvider::FakeProvider(QObject *parent) : QObject(parent)
{
    auto redirect = [](const FakeRequest &request) { return authorize(request); };
    m_http.route("GET", path(Endpoint::claudeAuthorize), redirect);
    m_http.route("GET", path(Endpoint::openAIAuthorize), redirect);
    m_http.route("POST", path(Endpoint::claudeToken), answer(200, claudeTokenBody()));
    m_http.route("POST", path(Endpoint::openAIToken), answer(200, openAITokenBody()));
    // The fixtures are read now, not per request, so the files must be in place before
    // construction.
    m_http.route("GET", path(Endpoint::claudeUsage), fixture(QStringLiteral("claude-usage.json")));
    m_http.route("GET", path(Endpoint::claudeProfile), fixture(QStringLiteral("claude-profile.json")));
    m_http.route("GET", path(Endpoint::codexUsage), fixture(QStringLiteral("codex-usage.json")));
    m_http.route("GET", path(Endpoint::claudeStatus), fixture(QStringLiteral("status-ok.json")));
    m_http.route("GET", path(Endpoint::openAIStatus), fixture(QStringLiteral("status-ok.json")));
}

bool FakeProvider::listen()
{
    return m_http.listen();
}

// Call it after listen(), because the base URL carries the port that was bound.
UsageEngine::Deployment FakeProvider::deployment() const
{
    return UsageEngine::Deployment::underOneServer(m_http.url(QString()));
}

// The real host becomes the first path segment, so one server can tell apart endpoints of several
// hosts, such as the two status pages with the same path.
QString FakeProvider::path(Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::claudeAuthorize: return QStringLiteral("/claude.ai/cai/oauth/authorize");
    case Endpoint::claudeToken: return QStringLiteral("/console.anthropic.com/v1/oauth/token");
    case Endpoint::claudeUsage: return QStringLiteral("/api.anthropic.com/api/oauth/usage");
    case Endpoint::claudeProfile: return QStringLiteral("/api.anthropic.com/api/oauth/profile");
    case Endpoint::openAIAuthorize: return QStringLiteral("/auth.openai.com/oauth/authorize");
    case Endpoint::openAIToken: return QStringLiteral("/auth.openai.com/oauth/token");
    case Endpoint::codexUsage: return QStringLiteral("/chatgpt.com/backend-api/wham/usage");
    case Endpoint::claudeStatus: return QStringLiteral("/status.anthropic.com/api/v2/status.json");
    case Endpoint::openAIStatus: return QStringLiteral("/status.openai.com/api/v2/status.json");
    }
    // Reached only by a value outside the enum; leaving out a default case lets the compiler warn
    // about an endpoint without a path.
    return {};
}

// A new POST endpoint has to be named here too. Otherwise set() and enqueue() would file its
// answers under GET, where its requests never look.
static QByteArray methodOf(FakeProvider::Endpoint endpoint)
{
    return endpoint == FakeProvider::Endpoint::claudeToken || endpoint == FakeProvider::Endpoint::openAIToken
        ? QByteArrayLiteral("POST")
        : QByteArrayLiteral("GET");
}

void FakeProvider::set(Endpoint endpoint, FakeResponse response)
{
    m_http.route(methodOf(endpoint), path(endpoint), std::move(response));
}

void FakeProvider::enqueue(Endpoint endpoint, FakeResponse response)
{
    m_http.enqueue(methodOf(endpoint), path(endpoint), std::move(response));
}

FakeResponse FakeProvider::answer(int status, const QByteArray &body, int delayMs, std::optional<QByteArray> retryAfter)
{
    FakeResponse r = FakeResponse::json(status, body);
    r.delayMs = delayMs;
    // Without a value no header is sent at all. A value of "30" goes out as "Retry-After: 30", and
    // the bytes are not checked, so a date or nonsense can be scripted too.
    if (retryAfter)
        r.headers.append({QByteArrayLiteral("Retry-After"), *retryAfter});
    return r;
}

FakeResponse FakeProvider::fixture(const QString &name, int status, int delayMs)
{
    return answer(status, TestEnvironment::readFixture(QStringLiteral("Providers/") + name), delayMs);
}

// Joins header, claims and signature with dots. The signature is the fixed text "sig", so the
// token suits only readers that decode the claims without verifying them.
QString FakeProvider::jwt(const QJsonObject &claims)
{
    return QString::fromLatin1(base64url(R"({"alg":"none"})") + '.'
                               + base64url(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + ".sig");
}

// The email sits at the top level, while the account id and plan are nested under a claim whose
// name is a URL; a reader has to look in both places.
QJsonObject FakeProvider::openAIClaims(const QString &accountID)
{
    return QJsonObject{
        {QStringLiteral("email"), QStringLiteral("ada@example.com")},
        {QStringLiteral("https://api.openai.com/auth"),
         QJsonObject{{QStringLiteral("chatgpt_account_id"), accountID},
                     {QStringLiteral("chatgpt_plan_type"), QStringLiteral("plus")}}},
    };
}

QByteArray FakeProvider::openAITokenBody(const QString &accountID)
{
    // The access token carries only the account id; email and plan are found in the id token
    // alone. Both use the same accountID, so the two tokens agree.
    const QJsonObject access{{QStringLiteral("https://api.openai.com/auth"),
                              QJsonObject{{QStringLiteral("chatgpt_account_id"), accountID}}}};
    const QJsonObject body{
        {QStringLiteral("access_token"), jwt(access)},
        {QStringLiteral("refresh_token"), QStringLiteral("openai-refresh")},
        {QStringLiteral("id_token"), jwt(openAIClaims(accountID))},
        {QStringLiteral("expires_in"), 3600},
        {QStringLiteral("token_type"), QStringLiteral("Bearer")},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray FakeProvider::claudeTokenBody()
{
    // The adjacent literals join into one JSON object, so each piece must keep its trailing comma.
    return R"({"access_token":"claude-access","refresh_token":"claude-refresh","expires_in":3600,)"
           R"("scope":"user:profile user:inference","token_type":"Bearer",)"
           R"("account":{"uuid":"acc-1","email_address":"ada@example.com"},)"
           R"("organization":{"uuid":"org-1","name":"Ada Org"}})";
}

// Grants every visit that names a redirect_uri, with no login step. The state is handed back as
// received, so the client can match it to its request; a missing one comes back empty.
FakeResponse FakeProvider::authorize(const FakeRequest &request)
{
    const QString redirect = request.query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    if (redirect.isEmpty())
        return FakeResponse::text(400, "missing redirect_uri");
    QUrlQuery back;
    back.addQueryItem(QStringLiteral("code"), QStringLiteral("fake-code"));
    back.addQueryItem(QStringLiteral("state"), request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    QUrl target(redirect);
    target.setQuery(back);
    // The full encoding keeps reserved characters and non-ASCII text out of the Location header in
    // raw form.
    return FakeResponse::redirect(302, target.toString(QUrl::FullyEncoded).toUtf8());
}
