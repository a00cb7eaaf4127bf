// test-env: dbus
// test-timeout: 120
// A first sign-in while the keyring asks the user something before it
// answers (KDE's wallet daemon asking to create a wallet), played by a fake
// wallet daemon that holds every request to open the wallet until it is
// unlocked; the keyring's time-outs run on a fake continuous clock. The
// token exchange succeeds at once; the sign-in then shows that it waits for
// the keyring, is still waiting a minute later, and succeeds when the wallet
// answers: the account is added, its tokens are in the wallet, no alert.
#include "AccountFlowHarness.h"

#include "FakeKWallet.h"
#include "Platform/FakeContinuousTimeline.h"

#include <QSignalSpy>
#include <QTest>

using UsageCore::ProviderID;

namespace {

// A locked wallet, the keyring in front of it on a fake clock, and a sign-in
// that may wait five minutes for the browser and so for the keyring; the
// sign-in has been started and its tokens wait for the wallet.
struct WaitingSignIn {
    FakeKWallet wallet;
    Platform::FakeContinuousTimeline timeline;
    AccountFlowHarness h;
    QSignalSpy ended;

    explicit WaitingSignIn(const QString &name)
        : h(name,
            std::make_shared<Auth::KeychainTokenStore>(Auth::KeychainTokenStore::defaultService(),
                                                       Auth::KeychainTokenStore::defaultTimeout, timeline.factory()),
            300),
          ended(h.signIn.get(), &App::SignInCoordinator::ended)
    {
        wallet.lock();
    }

    bool start()
    {
        return wallet.isRegistered() && h.signIn->start(ProviderID::claude)
            && QTest::qWaitFor([this] { return h.signIn->isWaitingForKeyring() && wallet.heldOpens() > 0; }, 5000);
    }
};

} // namespace

class TestSignInKeyringPrompt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        HTTP::URLSessionHTTPClient::setLoopbackOnly(true);
        FakeKWallet::actAsPlasmaSession();
    }

    void signInWaitsForAWalletThatAsksFirst()
    {
        WaitingSignIn w(QStringLiteral("wallet-prompt"));
        auto &[wallet, timeline, h, ended] = w;
        // The browser part is over; the tokens wait for the wallet.
        QVERIFY(w.start());
        QVERIFY(h.signIn->isSigningIn());
        timeline.advance(60);
        QTest::qWait(200);
        QVERIFY(ended.isEmpty());
        QVERIFY(h.alerts.shown.isEmpty());
        QVERIFY(h.signIn->isWaitingForKeyring());

        wallet.unlock();
        QVERIFY(ended.size() == 1 || ended.wait(20000));
        QVERIFY2(h.alerts.shown.isEmpty(),
                 qPrintable(h.alerts.shown.isEmpty() ? QString() : h.alerts.shown[0].informativeText));
        QVERIFY(!h.signIn->isWaitingForKeyring());
        QCOMPARE(h.store->accounts().size(), 1);
        const auto account = h.store->accounts()[0];
        QCOMPARE(h.savedAccounts(), h.store->accounts());
        const auto stored = h.keyringItem(account.id);
        QVERIFY(stored);
        QVERIFY(!stored->accessToken.isEmpty());
        QVERIFY(!wallet.password(Auth::KeychainTokenStore::defaultService(),
                                 Auth::CredentialKey::oauthKey(account.id).description())
                     .isEmpty());
    }

    // A keyring that does not answer within the sign-in's own wait ends the
    // sign-in with its error, and nothing is added.
    void keyringThatNeverAnswersFailsTheSignInAtItsEnd()
    {
        WaitingSignIn w(QStringLiteral("wallet-silent"));
        auto &[wallet, timeline, h, ended] = w;
        QVERIFY(w.start());
        timeline.advance(299);
        QTest::qWait(100);
        QVERIFY(ended.isEmpty());
        timeline.advance(2);
        QVERIFY(ended.size() == 1 || ended.wait(5000));
        QCOMPARE(h.alerts.shown.size(), 1);
        QCOMPARE(h.alerts.shown[0].message, QStringLiteral("Claude sign-in failed"));
        QCOMPARE(h.alerts.shown[0].informativeText, QStringLiteral("Keyring: The keyring did not answer in time. (7)"));
        QVERIFY(!h.signIn->isWaitingForKeyring());
        QVERIFY(h.store->accounts().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSignInKeyringPrompt)
#include "tst_SignInKeyringPrompt.moc"
