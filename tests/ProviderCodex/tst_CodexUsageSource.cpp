// test-timeout: 60
#include "EngineWait.h"
#include "FakeProvider.h"
#include "LoopbackProviderTest.h"
#include "RecordingHttpClient.h"

#include "HTTP/AppUserAgent.h"
#include "HTTP/HTTPError.h"
#include "HTTP/NetworkLog.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "ProviderCodex/CodexAuth.h"
#include "ProviderCodex/CodexIdentity.h"
#include "ProviderCodex/CodexUsageSource.h"

#include <QJsonObject>
#include <QTest>

using namespace ProviderCodex;
using namespace UsageCore;
using Endpoint = FakeProvider::Endpoint;

namespace {

// Drives the Codex usage source, its sign-in settings and its reading of token claims against a
// fake provider on the loopback interface. The helpers turn claim objects into token sets; a test
// passes these to a source aimed at the fake deployment and then checks the snapshot or error that
// comes back, or the request as it was recorded or received. Answers are queued before the fetch
// that is to consume them. The fake and the clock counter belong to the one test object: the
// request log is cleared before each test, the counter only by the test that checks it.
UsageEngine::Account account()
{
    UsageEngine::Account a;
    a.id = AccountID(QStringLiteral("codex-1"));
    a.provider = ProviderID::codex;
    return a;
}

// Empty claims act differently for the two tokens. Without id claims the id token stays unset;
// without access claims the access token becomes plain text that is no JWT, so it yields no
// identity but still gives a known bearer value to compare.
Auth::TokenSet tokensFor(const QJsonObject &idClaims, const QJsonObject &accessClaims)
{
    Auth::TokenSet t;
    if (!idClaims.isEmpty())
        t.idToken = FakeProvider::jwt(idClaims);
    t.accessToken = accessClaims.isEmpty() ? QStringLiteral("opaque-token") : FakeProvider::jwt(accessClaims);
    return t;
}

// Nests the members under the full URL used as claim name. The match is on the whole key, so the
// same members under another host are not found.
QJsonObject auth(const QJsonObject &members)
{
    return QJsonObject{{QStringLiteral("https://api.openai.com/auth"), members}};
}

} // namespace

class TestCodexUsageSource : public LoopbackProviderTest {
    Q_OBJECT
    int clockReads = 0;

    // The injected clock returns a fixed time and counts its reads. The lambda captures this, so a
    // source must not outlive the test object.
    CodexUsageSource source(HTTP::HTTPClient *client)
    {
        return CodexUsageSource(client, CodexUsageSource::defaultURL(fake.deployment()), [this] {
            ++clockReads;
            return Timestamp(1767000000);
        });
    }

    // Waits for the fetch to end and returns its HTTPError by value. Another exception type passes
    // through to the caller, and a fetch that succeeds ends the program in qFatal(), which never
    // returns, so no return statement has to follow.
    HTTP::HTTPError fetchError(const CodexUsageSource &s, const Auth::TokenSet &t)
    {
        try {
            EngineTest::wait(s.fetch(account(), t));
        } catch (const HTTP::HTTPError &e) {
            return e;
        }
        qFatal("the fetch did not fail");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come first, because source() takes its URL from the running fake. If this check
        // fails, Qt Test runs none of the test functions.
        QVERIFY(listen());
    }
    // Qt Test calls this before each test function and each data row, so requests(...).first() is
    // the request of the current row and not of an earlier one.
    void init() { fake.clearRequests(); }

    void authSettings()
    {
        QCOMPARE(CodexAuth::issuer(), QUrl(QStringLiteral("https://auth.openai.com")));
        QCOMPARE(CodexUsageSource::defaultURL(), QUrl(QStringLiteral("https://chatgpt.com/backend-api/wham/usage")));
        const Auth::OAuthClientConfig c = CodexAuth::config(CodexAuth::minimalScopes());
        QCOMPARE(c.authorizeURL, QUrl(QStringLiteral("https://auth.openai.com/oauth/authorize")));
        QCOMPARE(c.tokenURL, QUrl(QStringLiteral("https://auth.openai.com/oauth/token")));
        QCOMPARE(c.clientID, QStringLiteral("app_Qw4tRz8NpLk2Vx6HyJd9Bs3M"));
        QCOMPARE(c.clientID.size(), 28);
        QCOMPARE(c.scopes, QStringList({"openid", "profile", "email", "offline_access"}));
        QCOMPARE(c.redirectHost, QStringLiteral("127.0.0.1"));
        QCOMPARE(c.redirectPath, QStringLiteral("/auth/callback"));
        // List comparison includes the order, so 1455 has to stay ahead of 1457.
        QCOMPARE(c.redirectPorts, (QList<quint16>{1455, 1457}));
        QCOMPARE(c.extraAuthorizeParameters, (QList<std::pair<QString, QString>>{
                                                 {"id_token_add_organizations", "true"},
                                                 {"codex_cli_simplified_flow", "true"},
                                                 {"originator", "codex_cli_rs"}}));
        // The two token requests are encoded differently: the code exchange as a form, the refresh
        // as JSON.
        QCOMPARE(c.codeExchangeEncoding, Auth::OAuthClientConfig::Encoding::form);
        QCOMPARE(c.refreshEncoding, Auth::OAuthClientConfig::Encoding::json);
        QVERIFY(c.tokenHeaders.isEmpty());
        QVERIFY(!c.refreshIncludesScope);
        Auth::OAuthClientConfig wide = CodexAuth::config(CodexAuth::codexScopes());
        QCOMPARE(wide.scopes, QStringList({"openid", "profile", "email", "offline_access", "api.connectors.read", "api.connectors.invoke"}));
        // With the scopes made equal, comparing the whole configs shows that the choice of scopes
        // changes no other compared setting.
        wide.scopes = c.scopes;
        QCOMPARE(wide, c);
        QCOMPARE(CodexAuth::config({}, fake.deployment()).tokenURL, fake.url(Endpoint::openAIToken));
    }

    void identity_data()
    {
        QTest::addColumn<QJsonObject>("idClaims");
        QTest::addColumn<QJsonObject>("accessClaims");
        QTest::addColumn<QStringList>("expected"); // email, account, plan; "-" absent
        const QString profile = QStringLiteral("https://api.openai.com/profile");
        QTest::newRow("nothing decodable") << QJsonObject() << QJsonObject() << QStringList{"-", "-", "-"};
        QTest::newRow("email from id, account from access")
            << QJsonObject{{"email", "e@x"}}
            << auth({{"chatgpt_account_id", "A"}, {"chatgpt_plan_type", "pro"}}) << QStringList{"e@x", "A", "pro"};
        // The id token is searched to its end, profile claim included, before the access token is
        // tried: p@x wins over late@x.
        QTest::newRow("profile email before the access token")
            << QJsonObject{{profile, QJsonObject{{"email", "p@x"}}}} << QJsonObject{{"email", "late@x"}}
            << QStringList{"p@x", "-", "-"};
        // A claim of the wrong type counts as absent, so the number 5 does not stop the search and
        // the profile email is used.
        QTest::newRow("non-string email passed over")
            << QJsonObject{{"email", 5}, {profile, QJsonObject{{"email", "p@x"}}}} << QJsonObject() << QStringList{"p@x", "-", "-"};
        QTest::newRow("numeric account id passed over")
            << auth({{"chatgpt_account_id", 7}}) << auth({{"chatgpt_account_id", "B"}}) << QStringList{"-", "B", "-"};
        // An empty string does count as found and ends the search: the result is the empty text,
        // not b@x and not "-".
        QTest::newRow("empty email is found") << QJsonObject{{"email", ""}} << QJsonObject{{"email", "b@x"}}
                                              << QStringList{"", "-", "-"};
        QTest::newRow("claim on another host ignored")
            << QJsonObject{{"https://api.example.com/auth", QJsonObject{{"chatgpt_account_id", "Z"}}}} << QJsonObject()
            << QStringList{"-", "-", "-"};
    }
    void identity()
    {
        QFETCH(QJsonObject, idClaims);
        QFETCH(QJsonObject, accessClaims);
        QFETCH(QStringList, expected);
        const CodexIdentity id = CodexIdentity::fromTokens(tokensFor(idClaims, accessClaims));
        // Writes an absent value as "-", which keeps it distinct from a value that is present but
        // empty.
        auto text = [](const std::optional<QString> &v) { return v.value_or(QStringLiteral("-")); };
        QCOMPARE((QStringList{text(id.email), text(id.chatGPTAccountID), text(id.planType)}), expected);
    }

    void headersInOrderWithAccount()
    {
        // The recording client also passes the request on to the real one, so a single fetch can
        // be checked both as it was built and as it arrived.
        RecordingHttpClient client(http);
        const Auth::TokenSet t = tokensFor(FakeProvider::openAIClaims(QStringLiteral("acct-123")), {});
        const UsageSnapshot s = EngineTest::wait(source(&client).fetch(account(), t));
        QCOMPARE(client.requests().size(), 1);
        const HTTP::HTTPRequest &r = client.requests().first();
        QCOMPARE(r.timeout, std::optional<double>(60));
        // Comparing lists of pairs fixes the order of the headers and rules out extra ones, which
        // single lookups would not do.
        QCOMPARE(r.headers, (QList<std::pair<QByteArray, QByteArray>>{
                                {"Authorization", "Bearer opaque-token"},
                                {"Accept", "application/json"},
                                {"User-Agent", HTTP::AppUserAgent::value().toUtf8()},
                                {"ChatGPT-Account-Id", "acct-123"}}));
        const FakeRequest wire = fake.requests(Endpoint::codexUsage).first();
        QCOMPARE(wire.header("ChatGPT-Account-Id"), QByteArray("acct-123"));
        QCOMPARE(wire.header("Authorization"), QByteArray("Bearer opaque-token"));
        QCOMPARE(s.plan, std::optional<PlanInfo>(PlanInfo{"plus", "Plus"}));
        QCOMPARE(s.readings.size(), 4);
        QCOMPARE(s.account, account().id);
    }

    void accountHeaderOnlyWhenSafe_data()
    {
        QTest::addColumn<QJsonObject>("idClaims");
        QTest::addColumn<QByteArray>("header"); // empty: left out
        QTest::addColumn<bool>("logged");
        QTest::newRow("no account") << QJsonObject{{"email", "e@x"}} << QByteArray() << false;
        QTest::newRow("plain") << auth({{"chatgpt_account_id", "a-1_B~"}}) << QByteArray("a-1_B~") << false;
        QTest::newRow("space") << auth({{"chatgpt_account_id", "a 1"}}) << QByteArray() << true;
        // Sent as it stands, the CR LF would end this header and begin another one, so the whole
        // header is left out.
        QTest::newRow("line break") << auth({{"chatgpt_account_id", "a\r\nX-Evil: 1"}}) << QByteArray() << true;
        QTest::newRow("non-ASCII") << auth({{"chatgpt_account_id", QStringLiteral("caf\u00e9")}}) << QByteArray() << true;
        // An empty id is present but malformed, so it is logged; with no account claim at all, as
        // in the first row, nothing is logged.
        QTest::newRow("empty") << auth({{"chatgpt_account_id", ""}}) << QByteArray() << true;
    }
    void accountHeaderOnlyWhenSafe()
    {
        QFETCH(QJsonObject, idClaims);
        QFETCH(QByteArray, header);
        QFETCH(bool, logged);
        // Must be set up before the fetch. Qt Test fails the row if the announced message never
        // arrives.
        if (logged)
            QTest::ignoreMessage(QtInfoMsg, "ignored malformed account id");
        EngineTest::wait(source(http).fetch(account(), tokensFor(idClaims, {})));
        const FakeRequest wire = fake.requests(Endpoint::codexUsage).first();
        // Presence is checked apart from the value, because a missing header and one sent empty
        // would both compare equal to an empty text.
        QCOMPARE(wire.hasHeader("ChatGPT-Account-Id"), !header.isEmpty());
        QCOMPARE(wire.header("ChatGPT-Account-Id"), header);
    }

    void rejectedAnswers()
    {
        const CodexUsageSource s = source(http);
        const Auth::TokenSet t = tokensFor({}, {});
        fake.enqueue(Endpoint::codexUsage, FakeProvider::answer(401, "{}"));
        QCOMPARE(fetchError(s, t).statusCode(), std::optional<int>(401));
        // The last argument comes back through retryAfter(): the text 30 is read as the number 30.
        fake.enqueue(Endpoint::codexUsage, FakeProvider::answer(429, "{}", 0, QByteArray("30")));
        const HTTP::HTTPError limited = fetchError(s, t);
        QCOMPARE(limited.statusCode(), std::optional<int>(429));
        QCOMPARE(limited.retryAfter(), std::optional<double>(30));
        // The status is a success here, so the error has to come from parsing the body and is of
        // the decoding kind.
        fake.enqueue(Endpoint::codexUsage, FakeProvider::answer(200, "not json"));
        const HTTP::HTTPError bad = fetchError(s, t);
        QCOMPARE(bad.kind(), HTTP::HTTPError::Kind::decoding);
        QCOMPARE(bad.description(), QStringLiteral("Unexpected response: Codex usage response was not a JSON object."));
        // 204 is a success: its empty body goes to the parser.
        fake.enqueue(Endpoint::codexUsage, FakeProvider::answer(204, ""));
        QCOMPARE(fetchError(s, t).kind(), HTTP::HTTPError::Kind::decoding);
    }

    void clockReadOnceAfterTheAnswer()
    {
        // init() does not reset this counter, and other tests that fetch may have raised it.
        clockReads = 0;
        fake.enqueue(Endpoint::codexUsage, FakeProvider::fixture(QStringLiteral("codex-usage.json"), 200, 200));
        const CodexUsageSource s = source(http);
        auto task = s.fetch(account(), tokensFor({}, {}));
        // Nothing has waited on the task yet, so a count of 0 shows that starting a fetch does not
        // read the clock. The single read happens during the wait below, and its value becomes
        // fetchedAt.
        QCOMPARE(clockReads, 0);
        const UsageSnapshot snap = EngineTest::wait(std::move(task));
        QCOMPARE(clockReads, 1);
        QCOMPARE(snap.fetchedAt, 1767000000.0);
    }

    void names()
    {
        const CodexUsageSource s = source(http);
        QCOMPARE(s.id(), SourceID(QStringLiteral("codex.whamUsage")));
        QCOMPARE(s.provider(), ProviderID::codex);
        QCOMPARE(s.displayName(), QStringLiteral("ChatGPT usage API"));
    }
};

// The tests need an event loop for the network but no windows, so a core application without a GUI
// is enough.
QTEST_GUILESS_MAIN(TestCodexUsageSource)
#include "tst_CodexUsageSource.moc"
