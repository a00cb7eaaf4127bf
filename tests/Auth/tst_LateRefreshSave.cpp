// test-env: dbus
// A token refresh whose keyring write answers late: KDE's wallet daemon,
// played by a fake daemon on a private bus, closed after idle and asking
// for its password while the refresh's new tokens are written. The provider
// rotates refresh tokens (a used one is retired at once), so the new set must
// be used from the moment it arrives and reach the wallet when it answers:
// the next refresh sends the rotated token, and the wallet ends with the
// newest set, also for the next start. The keyring's time-outs run on a
// fake continuous clock; the wallet answers after the write's has passed.
#include "Auth/CredentialBroker.h"
#include "Auth/KeychainTokenStore.h"
#include "Auth/OAuthError.h"
#include "BrokerTestDoubles.h"
#include "EngineWait.h"
#include "FakeKWallet.h"
#include "Platform/FakeContinuousTimeline.h"
#include "UsageCore/Clock.h"

#include <QTest>

using namespace Auth;
using namespace std::chrono_literals;
using UsageCore::AccountID;
using UsageCore::ProviderID;

namespace {

constexpr double t0 = 1741000000;
const AccountID account(QStringLiteral("3c1d9e52-0000-4000-8000-0000000000aa"));

TokenSet generation(int n, double expiresAt)
{
    TokenSet t;
    t.accessToken = QStringLiteral("tb-access-%1").arg(n);
    t.refreshToken = QStringLiteral("tb-refresh-%1").arg(n);
    t.expiresAt = expiresAt;
    t.scopes = {QStringLiteral("user:profile")};
    t.obtainedAt = t0;
    return t;
}

// A provider's token endpoint that rotates refresh tokens: each refresh
// token works once; using a retired one is refused as a real provider does.
class RotatingProvider final : public TokenRefreshing {
public:
    explicit RotatingProvider(UsageCore::ManualClock &clock) : m_clock(clock) {}

    int issued = 1;
    QStringList sent; // the refresh tokens sent, in order

    QCoro::Task<TokenSet> refresh(TokenSet tokens, QPointer<HTTP::CancelToken>) override
    {
        sent << tokens.refreshToken.value_or(QString());
        if (tokens.refreshToken != generation(issued, 0).refreshToken)
            throw OAuthError::invalidGrant();
        ++issued;
        co_return generation(issued, m_clock.now() + 3600);
    }

private:
    UsageCore::ManualClock &m_clock;
};

} // namespace

class TestLateRefreshSave : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeKWallet> wallet;
    UsageCore::ManualClock clock{t0};
    Platform::FakeContinuousTimeline timeline;

    QString itemText() const
    {
        return wallet->password(KeychainTokenStore::defaultService(), CredentialKey::oauthKey(account).description());
    }

    std::unique_ptr<CredentialBroker> makeBroker(const std::shared_ptr<RotatingProvider> &provider)
    {
        CredentialBroker::Refreshers refreshers;
        refreshers.insert(ProviderID::claude, provider);
        auto broker = std::make_unique<CredentialBroker>(
            std::make_shared<KeychainTokenStore>(KeychainTokenStore::defaultService(),
                                                 KeychainTokenStore::defaultTimeout, timeline.factory()),
            refreshers, 300, [this] { return clock.now(); });
        broker->registerAccount(account, ProviderID::claude, CredentialOrigin::app);
        return broker;
    }

    static std::shared_ptr<TokenOutcome> validTokens(CredentialBroker &broker)
    {
        auto out = startValidTokens(&broker, account);
        if (!QTest::qWaitFor([&] { return out->done; }, 5000))
            qWarning("validTokens did not end within 5 s");
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        FakeKWallet::actAsPlasmaSession();
        wallet = std::make_unique<FakeKWallet>();
        QVERIFY(wallet->isRegistered());
    }

    void rotatedTokensSurviveAWriteThatAnswersLate()
    {
        // Tokens that expire within the refresh leeway, in an open wallet.
        wallet->setPassword(KeychainTokenStore::defaultService(), CredentialKey::oauthKey(account).description(),
                            KeychainTokenStore::encode(generation(1, t0 + 60)));
        auto provider = std::make_shared<RotatingProvider>(clock);
        auto broker = makeBroker(provider);
        QCOMPARE(EngineTest::wait(broker->peek(account)), std::optional(generation(1, t0 + 60)));

        // The wallet closes after idle and asks for its password just as the
        // refresh writes the rotated set.
        wallet->lock();
        auto first = startValidTokens(broker.get(), account);
        QTRY_VERIFY(wallet->heldOpens() > 0);
        // Past the keyring's time-out, the password not typed yet.
        timeline.advance(KeychainTokenStore::defaultTimeout.count() / 1000.0 + 1);
        QTRY_VERIFY(first->done);
        QVERIFY2(first->tokens, qPrintable(first->error));
        QCOMPARE(first->tokens->refreshToken, std::optional(QStringLiteral("tb-refresh-2")));
        QTest::qWait(200);
        QCOMPARE(itemText(), KeychainTokenStore::encode(generation(1, t0 + 60)));
        QCOMPARE(broker->status(account), CredentialBroker::Status::valid());

        // The user types the password: the rotated set lands and stays.
        wallet->unlock();
        const QString second = KeychainTokenStore::encode(generation(2, t0 + 3600));
        QTRY_COMPARE(itemText(), second);
        QTest::qWait(300);
        QCOMPARE(itemText(), second);

        // The next refresh sends the rotated token, and its set is stored.
        clock.advance(3600);
        auto next = validTokens(*broker);
        QVERIFY2(next->tokens, qPrintable(next->error));
        QCOMPARE(next->tokens->refreshToken, std::optional(QStringLiteral("tb-refresh-3")));
        QCOMPARE(provider->sent, QStringList({QStringLiteral("tb-refresh-1"), QStringLiteral("tb-refresh-2")}));
        QTRY_COMPARE(itemText(), KeychainTokenStore::encode(generation(3, t0 + 7200)));

        // The next start reads the newest set and renews it in turn.
        broker.reset();
        auto restarted = makeBroker(provider);
        clock.advance(3600);
        auto afterRestart = validTokens(*restarted);
        QVERIFY2(afterRestart->tokens, qPrintable(afterRestart->error));
        QCOMPARE(provider->sent.last(), QStringLiteral("tb-refresh-3"));
        QTRY_COMPARE(itemText(), KeychainTokenStore::encode(generation(4, t0 + 10800)));
    }
};

QTEST_GUILESS_MAIN(TestLateRefreshSave)
#include "tst_LateRefreshSave.moc"
