// test-libs: ProviderCodex
// test-timeout: 60
#include "EngineWait.h"
#include "FakeProvider.h"
#include "LoopbackProviderTest.h"
#include "SnapshotText.h"
#include "TestEnvironment.h"

#include "Auth/CredentialBroker.h"
#include "Auth/InMemoryTokenStore.h"
#include "Auth/OAuthClient.h"
#include "HTTP/NetworkLog.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "ProviderClaude/ClaudeAuth.h"
#include "ProviderClaude/ClaudeProfile.h"
#include "ProviderClaude/ClaudeUsageSource.h"
#include "ProviderCodex/CodexAuth.h"
#include "ProviderCodex/CodexUsageSource.h"
#include "UsageEngine/RefreshEngine.h"
#include "UsageEngine/UsageStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace UsageCore;
using namespace UsageEngine;
using Endpoint = FakeProvider::Endpoint;

// A fake provider's answers go through the credential broker, both usage
// sources and the refresh engine into the usage store.
class TestProvidersThroughEngine : public LoopbackProviderTest {
    Q_OBJECT
    Timestamp clock = 1767000000;

    // Both IDs are fixed because the same value must reach the broker at sign-in and the store's
    // account list. The assertions then use it as the key for states and snapshots.
    const AccountID claudeID{QStringLiteral("11111111-1111-1111-1111-111111111111")};
    const AccountID codexID{QStringLiteral("22222222-2222-2222-2222-222222222222")};

    Account account(const AccountID &id, ProviderID provider)
    {
        return Account(id, provider, provider.displayName(), std::nullopt, false, Auth::CredentialOrigin::app,
                       std::nullopt, 0);
    }

    // Builds a token set that expires 7200 seconds after the test clock, at 1767007200. It is
    // still valid by time when the engine runs, so the refresh in this test comes from the 401
    // answer and not from the expiry date.
    Auth::TokenSet tokens(const QString &access, std::optional<QString> idToken = std::nullopt)
    {
        Auth::TokenSet t;
        t.accessToken = access;
        t.refreshToken = QStringLiteral("refresh-") + access;
        t.idToken = std::move(idToken);
        t.expiresAt = clock + 7200;
        t.obtainedAt = clock;
        return t;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test runs this first and skips the test functions if it fails, so fake.deployment()
        // is read only once the server is listening.
        QVERIFY(listen());
    }

    void fakeAnswersBecomeSnapshots()
    {
        const Deployment d = fake.deployment();
        // Reads the member at each call, so the broker, both sources and the engine share one time
        // that stands still. This allows exact comparisons such as fetchedAt == clock.
        auto now = [this] { return clock; };
        Auth::CredentialBroker::Refreshers refreshers;
        refreshers.insert(ProviderID::claude, std::make_shared<Auth::OAuthClient>(
                                                  ProviderClaude::ClaudeAuth::config(ProviderClaude::ClaudeAuth::scopes(), d), http, now));
        refreshers.insert(ProviderID::codex, std::make_shared<Auth::OAuthClient>(
                                                 ProviderCodex::CodexAuth::config(ProviderCodex::CodexAuth::minimalScopes(), d), http, now));
        Auth::CredentialBroker broker(std::make_shared<Auth::InMemoryTokenStore>(), refreshers, 300, now);
        // Both sign-ins must finish before the engine starts, as it gets its tokens from this
        // broker.
        EngineTest::wait(broker.signedIn(claudeID, ProviderID::claude, tokens("stale-claude"), Auth::CredentialOrigin::app));
        // The body is built for "acct-123". Its ID token goes into the broker with the access
        // token, and the usage request is later expected to carry that account in a header.
        const QByteArray codexBody = FakeProvider::openAITokenBody(QStringLiteral("acct-123"));
        const QJsonObject codexTokens = QJsonDocument::fromJson(codexBody).object();
        EngineTest::wait(broker.signedIn(codexID, ProviderID::codex,
                                         tokens(codexTokens.value("access_token").toString(), codexTokens.value("id_token").toString()),
                                         Auth::CredentialOrigin::app));

        UsageStore store({account(claudeID, ProviderID::claude), account(codexID, ProviderID::codex)});
        RefreshEngine::SourceList sources{
            std::make_shared<ProviderClaude::ClaudeUsageSource>(http, ProviderClaude::ClaudeUsageSource::defaultURL(d),
                                                                ProviderClaude::ClaudeProfile::defaultURL(d),
                                                                ProviderClaude::ClaudeUsageSource::defaultPlanMaxAge, now),
            std::make_shared<ProviderCodex::CodexUsageSource>(http, ProviderCodex::CodexUsageSource::defaultURL(d), now)};
        // The engine gets plain pointers to the store and the broker. Both are declared earlier in
        // this function, so they are destroyed after it.
        RefreshEngine engine(&store, &broker, sources, now);

        // The Claude usage endpoint refuses the first token once: the engine
        // refreshes it at the fake token endpoint and asks again.
        fake.enqueue(Endpoint::claudeUsage, FakeProvider::answer(401, "{\"error\":\"expired\"}"));
        EngineTest::wait(engine.refresh(RefreshEngine::Trigger::manual()));

        QCOMPARE(store.states().value(claudeID), AccountState::ok());
        QCOMPARE(store.states().value(codexID), AccountState::ok());

        const UsageSnapshot claude = store.snapshots().value(claudeID);
        QCOMPARE(claude.provider, ProviderID::claude);
        QCOMPARE(claude.fetchedAt, clock);
        QCOMPARE(claude.plan, std::optional<PlanInfo>(PlanInfo{"default_claude_max_20x", "Max 20x"}));
        QCOMPARE(SnapshotText::lines(claude), QString::fromUtf8(TestEnvironment::readFixture("ProviderClaude/full.expected")));

        const UsageSnapshot codex = store.snapshots().value(codexID);
        QCOMPARE(codex.provider, ProviderID::codex);
        QCOMPARE(codex.plan, std::optional<PlanInfo>(PlanInfo{"plus", "Plus"}));
        QCOMPARE(SnapshotText::lines(codex), QString::fromUtf8(TestEnvironment::readFixture("ProviderCodex/full.expected")));

        const QList<FakeRequest> claudeUsage = fake.requests(Endpoint::claudeUsage);
        // The two requests are the refused one and the repeat. They are kept in order of arrival,
        // so index 0 shows the token from sign-in and index 1 the one from the refresh.
        QCOMPARE(claudeUsage.size(), 2);
        QCOMPARE(claudeUsage.at(0).header("Authorization"), QByteArray("Bearer stale-claude"));
        QCOMPARE(claudeUsage.at(1).header("Authorization"), QByteArray("Bearer claude-access"));
        // One 401 must cost exactly one token request. A second refresh for the same refusal would
        // show up here.
        QCOMPARE(fake.requests(Endpoint::claudeToken).size(), 1);
        QCOMPARE(fake.requests(Endpoint::codexUsage).first().header("ChatGPT-Account-Id"), QByteArray("acct-123"));

        // A failing Codex answer marks its readings stale and backs off.
        fake.enqueue(Endpoint::codexUsage, FakeProvider::answer(503, "busy", 0, QByteArray("600")));
        EngineTest::wait(engine.refresh(RefreshEngine::Trigger::manual()));
        QCOMPARE(store.states().value(codexID).kind, AccountState::Kind::failed);
        // The "600" given with the 503 answer counts as seconds from the clock: 1767000000 + 600 =
        // 1767000600.
        QCOMPARE(store.states().value(codexID).retryAt, std::optional<Timestamp>(clock + 600));
        for (const MetricReading &r : store.snapshots().value(codexID).readings)
            QVERIFY(r.isStale);
        // The count covers both refreshes. The clock has not moved between them, so the cached
        // plan has an age of 0 the second time.
        QCOMPARE(fake.requests(Endpoint::claudeProfile).size(), 1); // the plan came from the cache
    }
};

// The macro sets up a QCoreApplication, which provides the event loop without needing a display.
QTEST_GUILESS_MAIN(TestProvidersThroughEngine)
#include "tst_ProvidersThroughEngine.moc"
