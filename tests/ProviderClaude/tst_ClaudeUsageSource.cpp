// test-timeout: 90
#include "EngineWait.h"
#include "FakeProvider.h"
#include "LoopbackProviderTest.h"
#include "RecordingHttpClient.h"

#include "HTTP/AppUserAgent.h"
#include "HTTP/HTTPError.h"
#include "HTTP/NetworkLog.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "ProviderClaude/ClaudeAuth.h"
#include "ProviderClaude/ClaudeIdentity.h"
#include "ProviderClaude/ClaudeProfile.h"
#include "ProviderClaude/ClaudeUsageSource.h"

#include <QTest>

using namespace ProviderClaude;
using namespace UsageCore;
using Endpoint = FakeProvider::Endpoint;

namespace {

UsageEngine::Account account(const QString &id = QStringLiteral("acc-1"))
{
    UsageEngine::Account a;
    a.id = AccountID(id);
    a.provider = ProviderID::claude;
    return a;
}

// Only the access token is set; it reappears in the expected "Bearer claude-access" header.
Auth::TokenSet tokens(const QString &access = QStringLiteral("claude-access"))
{
    Auth::TokenSet t;
    t.accessToken = access;
    return t;
}

// Picks out the four headers that the source sets and leaves out those the network layer adds.
// Header names ignore case, so they are lower-cased; order and repeats are kept, so a doubled
// header would show up.
QList<QByteArray> ourHeaderNames(const FakeRequest &request)
{
    static const QList<QByteArray> ours{"authorization", "anthropic-beta", "accept", "user-agent"};
    QList<QByteArray> names;
    for (const auto &[name, value] : request.headers) {
        if (ours.contains(name.toLower()))
            names += name.toLower();
    }
    return names;
}

} // namespace

// Runs ClaudeUsageSource against a fake provider on the loopback interface. The base class
// supplies the provider, fake, and the client, http. Time comes from the clock member, so tests
// move hours ahead by adding seconds to it.
class TestClaudeUsageSource : public LoopbackProviderTest {
    Q_OBJECT
    Timestamp clock = 1767000000;

    // Builds a source with a plan cache of its own. The time function holds this and reads the
    // clock at each call, so a later change of the clock also reaches sources already made and
    // their copies. The client is passed as a pointer and must outlive the source.
    ClaudeUsageSource source(RecordingHttpClient *client, bool withProfile = true)
    {
        const UsageEngine::Deployment d = fake.deployment();
        return ClaudeUsageSource(client, ClaudeUsageSource::defaultURL(d),
                                 withProfile ? std::optional<QUrl>(ClaudeProfile::defaultURL(d)) : std::nullopt,
                                 ClaudeUsageSource::defaultPlanMaxAge, [this] { return clock; });
    }

    // Runs a fetch that has to fail and returns its error. Exceptions other than HTTPError pass
    // through to the caller.
    HTTP::HTTPError fetchError(const ClaudeUsageSource &s)
    {
        try {
            EngineTest::wait(s.fetch(account(), tokens()));
        } catch (const HTTP::HTTPError &e) {
            return e;
        }
        // qFatal ends the program, so the function needs no return value for a fetch that
        // succeeds.
        qFatal("the fetch did not fail");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(listen());
    }
    // Tests replace answers and move the clock, so both go back to the start along with the
    // request record. Without this the exact request counts below would depend on the order of the
    // tests.
    void init()
    {
        fake.clearRequests();
        fake.set(Endpoint::claudeUsage, FakeProvider::fixture(QStringLiteral("claude-usage.json")));
        fake.set(Endpoint::claudeProfile, FakeProvider::fixture(QStringLiteral("claude-profile.json")));
        clock = 1767000000;
    }

    void authSettings()
    {
        // A default-built Deployment stands for the public service, and defaultURL() without an
        // argument gives the same.
        const UsageEngine::Deployment standard;
        QCOMPARE(ClaudeAuth::authorizeURL(standard), QUrl(QStringLiteral("https://claude.ai/cai/oauth/authorize")));
        QCOMPARE(ClaudeAuth::tokenURL(standard), QUrl(QStringLiteral("https://console.anthropic.com/v1/oauth/token")));
        QCOMPARE(ClaudeUsageSource::defaultURL(), QUrl(QStringLiteral("https://api.anthropic.com/api/oauth/usage")));
        QCOMPARE(ClaudeProfile::defaultURL(), QUrl(QStringLiteral("https://api.anthropic.com/api/oauth/profile")));
        const Auth::OAuthClientConfig c = ClaudeAuth::config(ClaudeAuth::scopes());
        QCOMPARE(c.clientID, QStringLiteral("3f7a9b12-4c6d-4e8f-a1b3-c5d7e9f0a2b4"));
        QCOMPARE(c.scopes, QStringList({"user:profile", "user:inference"}));
        QCOMPARE(c.redirectHost, QStringLiteral("localhost"));
        QCOMPARE(c.redirectPath, QStringLiteral("/callback"));
        // Port 0 is the usual way to ask the system for any free port.
        QCOMPARE(c.redirectPorts, QList<quint16>{0});
        QCOMPARE(c.extraAuthorizeParameters, (QList<std::pair<QString, QString>>{{"code", "true"}}));
        QCOMPARE(c.codeExchangeEncoding, Auth::OAuthClientConfig::Encoding::json);
        QCOMPARE(c.refreshEncoding, Auth::OAuthClientConfig::Encoding::json);
        QVERIFY(c.tokenHeaders.isEmpty());
        QVERIFY(c.refreshIncludesScope);
        // The scopes are taken as given; an empty list is not filled with the defaults.
        QCOMPARE(ClaudeAuth::config({}).scopes, QStringList());
        QCOMPARE(ClaudeAuth::betaHeader(), (std::pair<QByteArray, QByteArray>("anthropic-beta", "oauth-2025-04-20")));
        // With the fake deployment the token address points to the loopback server.
        QCOMPARE(ClaudeAuth::config(ClaudeAuth::scopes(), fake.deployment()).tokenURL, fake.url(Endpoint::claudeToken));
    }

    void identity_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("fields"); // email, account, org uuid, org name ("-" absent)
        QTest::addColumn<QString>("externalID");
        // The external ID joins account and organization, "U" and "O" to "U/O", so one account in
        // two organizations gets two IDs.
        QTest::newRow("all") << QByteArray("{\"account\":{\"uuid\":\"U\",\"email_address\":\"E\"},\"organization\":{\"uuid\":\"O\",\"name\":\"N\"}}")
                             << QStringList{"E", "U", "O", "N"} << "U/O";
        QTest::newRow("no organization") << QByteArray("{\"account\":{\"uuid\":\"U\",\"email_address\":\"E\"}}")
                                         << QStringList{"E", "U", "-", "-"} << "U";
        // Without an account uuid there is no external ID, even though the organization's uuid is
        // known.
        QTest::newRow("no account uuid") << QByteArray("{\"account\":{},\"organization\":{\"uuid\":\"O\"}}")
                                         << QStringList{"-", "-", "O", "-"} << "-";
        // A value of the wrong type and an empty text both count as absent.
        QTest::newRow("uuid number or empty") << QByteArray("{\"account\":{\"uuid\":5},\"organization\":{\"uuid\":\"\"}}")
                                              << QStringList{"-", "-", "-", "-"} << "-";
        // A broken account does not keep the organization from being read. The name keeps its
        // outer spaces.
        QTest::newRow("account a string") << QByteArray("{\"account\":\"x\",\"organization\":{\"uuid\":\"O\",\"name\":\" N \"}}")
                                          << QStringList{"-", "-", "O", " N "} << "-";
        QTest::newRow("account an array") << QByteArray("{\"account\":[1],\"organization\":{\"name\":\"N\"}}")
                                          << QStringList{"-", "-", "-", "N"} << "-";
        // An unreadable body gives an identity with no fields and no error.
        QTest::newRow("not json") << QByteArray("nope") << QStringList{"-", "-", "-", "-"} << "-";
        QTest::newRow("array") << QByteArray("[{}]") << QStringList{"-", "-", "-", "-"} << "-";
    }
    void identity()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, fields);
        QFETCH(QString, externalID);
        const ClaudeIdentity id = ClaudeIdentity::fromTokenResponse(body);
        // "-" for absent lets all four fields be compared in one list, and a failure prints them
        // together.
        auto text = [](const std::optional<QString> &v) { return v.value_or(QStringLiteral("-")); };
        QCOMPARE((QStringList{text(id.email), text(id.accountUUID), text(id.organizationUUID), text(id.organizationName)}), fields);
        QCOMPARE(text(id.externalID()), externalID);
    }

    void profilePlans_data()
    {
        QTest::addColumn<QByteArray>("org");
        QTest::addColumn<QString>("id");   // "-": no plan
        QTest::addColumn<QString>("name"); // "-": no name
        QTest::newRow("max type") << QByteArray("{\"organization_type\":\"claude_max\"}") << "claude_max" << "Max";
        // If a tier is given, it becomes the plan's ID in place of the type, and the multiplier at
        // its end goes into the name.
        QTest::newRow("tier 20x") << QByteArray("{\"organization_type\":\"claude_max\",\"rate_limit_tier\":\"default_claude_max_20x\"}")
                                  << "default_claude_max_20x" << "Max 20x";
        // The service's own display name replaces the derived "Pro", but the ID still comes from
        // the type.
        QTest::newRow("valid name wins") << QByteArray("{\"organization_type\":\"claude_pro\",\"plan_display_name\":\"Pro+ 2.5\"}")
                                         << "claude_pro" << "Pro+ 2.5";
        // Names may have at most 40 characters. One more and the name is dropped, not shortened,
        // and the type supplies "Pro".
        QTest::newRow("41 characters") << QByteArray("{\"organization_type\":\"claude_pro\",\"plan_display_name\":\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"}")
                                       << "claude_pro" << "Pro";
        QTest::newRow("40 characters") << QByteArray("{\"organization_type\":\"claude_pro\",\"plan_display_name\":\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"}")
                                       << "claude_pro" << "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
        QTest::newRow("leading space") << QByteArray("{\"organization_type\":\"claude_team\",\"plan_display_name\":\" Team\"}") << "claude_team" << "Team";
        QTest::newRow("ends in dot") << QByteArray("{\"organization_type\":\"claude_team\",\"plan_display_name\":\"Team.\"}") << "claude_team" << "Team";
        QTest::newRow("empty name") << QByteArray("{\"organization_type\":\"claude_enterprise\",\"plan_display_name\":\"\"}") << "claude_enterprise" << "Enterprise";
        // A refused display name costs only the name: the plan stays and is named after its type.
        QTest::newRow("markup refused") << QByteArray("{\"organization_type\":\"claude_pro\",\"plan_display_name\":\"<b>x</b>\"}") << "claude_pro" << "Pro";
        QTest::newRow("line feed refused") << QByteArray("{\"organization_type\":\"claude_pro\",\"plan_display_name\":\"Max\\n\"}") << "claude_pro" << "Pro";
        // A type without a known name still makes a plan; the ID is kept and the name left unset.
        QTest::newRow("unknown type") << QByteArray("{\"organization_type\":\"claude_free\"}") << "claude_free" << "-";
        // A display name alone makes no plan, since nothing supplies an ID.
        QTest::newRow("neither") << QByteArray("{\"plan_display_name\":\"Max\"}") << "-" << "-";
    }
    void profilePlans()
    {
        QFETCH(QByteArray, org);
        QFETCH(QString, id);
        QFETCH(QString, name);
        const auto plan = ClaudeProfile::plan("{\"organization\":" + org + "}");
        if (id == u"-") {
            QVERIFY(!plan);
            return;
        }
        QVERIFY(plan);
        QCOMPARE(plan->id, id);
        QCOMPARE(plan->displayName.value_or(QStringLiteral("-")), name);
    }

    void profileShape()
    {
        // An empty tier is printed as nothing and an absent plan name as "-", so the two can be
        // told apart.
        QCOMPARE(ClaudeProfile::shapeDescription("{\"organization\":{\"organization_type\":\"claude_max\",\"rate_limit_tier\":\"\"},\"account\":{}}"),
                 QStringLiteral("keys=[\"account\", \"organization\"] type=claude_max tier= plan=-"));
        QCOMPARE(ClaudeProfile::shapeDescription("[]"), QStringLiteral("not a JSON object"));
    }

    void headersInOrderWithTimeOut()
    {
        RecordingHttpClient client(http);
        const UsageSnapshot s = EngineTest::wait(source(&client).fetch(account(), tokens()));
        // One fetch makes two requests, one for usage and one for the profile.
        QCOMPARE(client.requests().size(), 2);
        for (const HTTP::HTTPRequest &r : client.requests()) {
            QCOMPARE(r.timeout, std::optional<double>(15));
            QCOMPARE(r.method, QByteArray("GET"));
            // Comparing lists of pairs fixes the order of the headers too, not just their values.
            QCOMPARE(r.headers, (QList<std::pair<QByteArray, QByteArray>>{
                                    {"Authorization", "Bearer claude-access"},
                                    {"anthropic-beta", "oauth-2025-04-20"},
                                    {"Accept", "application/json"},
                                    {"User-Agent", HTTP::AppUserAgent::value().toUtf8()}}));
        }
        QCOMPARE(fake.requests(Endpoint::claudeUsage).size(), 1);
        QCOMPARE(fake.requests(Endpoint::claudeProfile).size(), 1);
        for (const FakeRequest &r : fake.requests(Endpoint::claudeUsage) + fake.requests(Endpoint::claudeProfile)) {
            // The same order is checked again on the server's side, after the network layer has
            // added its own headers.
            QCOMPARE(ourHeaderNames(r), (QList<QByteArray>{"authorization", "anthropic-beta", "accept", "user-agent"}));
            QVERIFY(r.body.isEmpty());
        }
        // The plan comes from the profile answer and is put into the snapshot made from the usage
        // answer.
        QCOMPARE(s.plan, std::optional<PlanInfo>(PlanInfo{"default_claude_max_20x", "Max 20x"}));
        QCOMPARE(s.readings.size(), 4);
        QCOMPARE(s.fetchedAt, clock);
    }

    void requestTimesOutAfterFifteenSeconds()
    {
        // The source's own time-out, not the client's 20 s, ends a silent answer.
        fake.enqueue(Endpoint::claudeUsage, FakeProvider::answer(200, "{}", 16500));
        RecordingHttpClient client(http);
        QElapsedTimer timer;
        timer.start();
        const HTTP::HTTPError e = fetchError(source(&client));
        QVERIFY(e.isTimeout());
        // The upper bound is the moment when the delayed answer would arrive, so an earlier end
        // must be the 15 s limit. The lower bound leaves a second of room because Qt's coarse
        // timers may fire up to 5 % early.
        QVERIFY2(timer.elapsed() >= 14000 && timer.elapsed() < 16500, qPrintable(QString::number(timer.elapsed())));
    }

    void profileAskedAtMostOncePerPeriod()
    {
        RecordingHttpClient client(http);
        const ClaudeUsageSource s = source(&client);
        EngineTest::wait(s.fetch(account(), tokens()));
        // One second short of the 21,600 s for which a plan stays fresh, so the second fetch must
        // not ask for the profile.
        clock += 21599;
        EngineTest::wait(s.fetch(account(), tokens()));
        QCOMPARE(fake.requests(Endpoint::claudeProfile).size(), 1);
        clock += 1; // exactly 21,600 s after the profile was asked
        const UsageSnapshot third = EngineTest::wait(s.fetch(account(), tokens()));
        // At an age of exactly 21,600 s the entry is no longer fresh, and the profile is asked a
        // second time.
        QCOMPARE(fake.requests(Endpoint::claudeProfile).size(), 2);
        // Usage itself is not cached: three fetches, three requests.
        QCOMPARE(fake.requests(Endpoint::claudeUsage).size(), 3);
        QVERIFY(third.plan);
        // Another account has its own entry.
        EngineTest::wait(s.fetch(account(QStringLiteral("acc-2")), tokens()));
        QCOMPARE(fake.requests(Endpoint::claudeProfile).size(), 3);
        // A copy shares the cache; a new source does not.
        const ClaudeUsageSource copy = s;
        EngineTest::wait(copy.fetch(account(), tokens()));
        // The clock has not moved since the last profile request, so a copy with a cache of its
        // own would have made this 4.
        QCOMPARE(fake.requests(Endpoint::claudeProfile).size(), 3);
        EngineTest::wait(source(&client).fetch(account(), tokens()));
        QCOMPARE(fake.requests(Endpoint::claudeProfile).size(), 4);
    }

    void profileWithoutPlanIsCached()
    {
        // The profile can be read but names no type or tier, so the answer is "no plan" and not a
        // failure.
        fake.set(Endpoint::claudeProfile, FakeProvider::answer(200, "{\"organization\":{}}"));
        RecordingHttpClient client(http);
        const ClaudeUsageSource s = source(&client);
        QVERIFY(!EngineTest::wait(s.fetch(account(), tokens())).plan);
        clock += 600;
        QVERIFY(!EngineTest::wait(s.fetch(account(), tokens())).plan);
        // "No plan" is remembered like a plan; otherwise accounts without one would cost a profile
        // request at each fetch.
        QCOMPARE(fake.requests(Endpoint::claudeProfile).size(), 1);
    }

    void failedProfileGivesTheLastPlanAndIsNotCached()
    {
        RecordingHttpClient client(http);
        const ClaudeUsageSource s = source(&client);
        EngineTest::wait(s.fetch(account(), tokens()));
        // The cached plan must be too old, or the failing profile would not be asked at all.
        clock += 100000; // long past the period
        fake.set(Endpoint::claudeProfile, FakeProvider::answer(500, "{}"));
        // The expected message has to be announced before the fetch that logs it, and the test
        // fails if it does not come. Each failing fetch below needs its own announcement.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^oauth/profile failed: HTTP 500"));
        const UsageSnapshot s2 = EngineTest::wait(s.fetch(account(), tokens()));
        // A failed profile does not fail the fetch: usage is delivered with the last known plan,
        // however old.
        QCOMPARE(s2.plan, std::optional<PlanInfo>(PlanInfo{"default_claude_max_20x", "Max 20x"}));
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^oauth/profile failed"));
        EngineTest::wait(s.fetch(account(), tokens()));
        // One success and two failures. The clock stood still between the failures, so the second
        // request shows that a failure is not stored.
        QCOMPARE(fake.requests(Endpoint::claudeProfile).size(), 3);
        // A never-known account gets no plan.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^oauth/profile failed"));
        // The last plan is kept per account, so the plan of "acc-1" does not leak into this one.
        QVERIFY(!EngineTest::wait(s.fetch(account(QStringLiteral("new")), tokens())).plan);
    }

    void withoutProfileURL()
    {
        RecordingHttpClient client(http);
        const UsageSnapshot s = EngineTest::wait(source(&client, false).fetch(account(), tokens()));
        // Without a profile address only usage is asked, and the missing plan is no error.
        QCOMPARE(client.requests().size(), 1);
        QVERIFY(!s.plan);
    }

    void rejectedAnswers()
    {
        RecordingHttpClient client(http);
        const ClaudeUsageSource s = source(&client);
        fake.enqueue(Endpoint::claudeUsage, FakeProvider::answer(401, "{\"error\":\"unauthorized\"}"));
        HTTP::HTTPError e = fetchError(s);
        QCOMPARE(e.statusCode(), std::optional<int>(401));
        // A failed usage request ends the fetch before the profile is asked.
        QCOMPARE(fake.requests(Endpoint::claudeProfile).size(), 0);

        fake.enqueue(Endpoint::claudeUsage, FakeProvider::answer(429, "{}", 0, QByteArray("120")));
        e = fetchError(s);
        QCOMPARE(e.statusCode(), std::optional<int>(429));
        // The Retry-After text "120" arrives as a number of seconds.
        QCOMPARE(e.retryAfter(), std::optional<double>(120));

        fake.enqueue(Endpoint::claudeUsage, FakeProvider::answer(200, "[1,2]"));
        // The body's shape is logged before the error is raised, so this must be announced first.
        QTest::ignoreMessage(QtInfoMsg, "oauth/usage shape: not a JSON object");
        e = fetchError(s);
        // The parser's ClaudeParseError reaches callers as an HTTPError of the kind decoding with
        // the text unchanged, so they need to handle one error type only.
        QCOMPARE(e.kind(), HTTP::HTTPError::Kind::decoding);
        QCOMPARE(e.message(), QStringLiteral("Claude usage response was not a JSON object."));
        // Requests were not cleared in between, so this covers all three failures.
        QCOMPARE(fake.requests(Endpoint::claudeProfile).size(), 0);
    }

    void names()
    {
        RecordingHttpClient client(http);
        const ClaudeUsageSource s = source(&client);
        QCOMPARE(s.id(), SourceID(QStringLiteral("claude.oauthUsage")));
        QCOMPARE(s.provider(), ProviderID::claude);
        QCOMPARE(s.displayName(), QStringLiteral("Claude OAuth usage API"));
    }

    void planCacheFreshness()
    {
        // Works on the cache directly with times passed in, which allows the edges of the 21,600 s
        // to be tested without a fetch.
        ClaudePlanCache cache(21600);
        const AccountID a(QStringLiteral("a"));
        QCOMPARE(cache.fresh(a, 0).kind, ClaudePlanCache::Lookup::Kind::missing);
        // Storing nullopt records that the account has no plan. fresh() reports that as
        // freshWithoutPlan, distinct from missing, which means the profile has to be asked.
        cache.store(std::nullopt, a, 1000);
        QCOMPARE(cache.fresh(a, 1000 + 21599).kind, ClaudePlanCache::Lookup::Kind::freshWithoutPlan);
        // The age has to be below the period: 21599 is fresh, 21600 is not.
        QCOMPARE(cache.fresh(a, 1000 + 21600).kind, ClaudePlanCache::Lookup::Kind::missing);
        // The time is 1000 s before the entry was stored. A negative age counts as fresh, so a
        // clock set back causes no extra request.
        QCOMPARE(cache.fresh(a, 0).kind, ClaudePlanCache::Lookup::Kind::freshWithoutPlan); // clock set back
        cache.store(PlanInfo{"p", std::nullopt}, a, 2000);
        QCOMPARE(cache.fresh(a, 2000).plan, std::optional<PlanInfo>(PlanInfo{"p", std::nullopt}));
        // last() takes no time and so ignores age; it supplies the plan when a profile request
        // fails.
        QCOMPARE(cache.last(a), std::optional<PlanInfo>(PlanInfo{"p", std::nullopt}));
    }
};

QTEST_GUILESS_MAIN(TestClaudeUsageSource)
#include "tst_ClaudeUsageSource.moc"
