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

class TestSignInKeyringPrompt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        HTTP::URLSessionHTTPClient::setLoopbackOnly(true);
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("KDE_SESSION_VERSION", "5");
        qputenv("KDE_FULL_SESSION", "true");
    }

    void signInWaitsForAWalletThatAsksFirst()
    {
        FakeKWallet wallet;
        QVERIFY(wallet.isRegistered());
        wallet.lock();
        Platform::FakeContinuousTimeline timeline;
        auto keyring = std::make_shared<Auth::KeychainTokenStore>(
            Auth::KeychainTokenStore::defaultService(), Auth::KeychainTokenStore::defaultTimeout, timeline.factory());
        // The sign-in may wait five minutes for the browser, and so for the keyring.
        AccountFlowHarness h(QStringLiteral("wallet-prompt"), keyring, 300);
        QSignalSpy ended(h.signIn.get(), &App::SignInCoordinator::ended);
        QVERIFY(h.signIn->start(ProviderID::claude));

        // The browser part is over; the tokens wait for the wallet.
        QTRY_VERIFY(h.signIn->isWaitingForKeyring());
        QTRY_VERIFY(wallet.heldOpens() > 0);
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
        FakeKWallet wallet;
        QVERIFY(wallet.isRegistered());
        wallet.lock();
        Platform::FakeContinuousTimeline timeline;
        auto keyring = std::make_shared<Auth::KeychainTokenStore>(
            Auth::KeychainTokenStore::defaultService(), Auth::KeychainTokenStore::defaultTimeout, timeline.factory());
        AccountFlowHarness h(QStringLiteral("wallet-silent"), keyring, 300);
        QSignalSpy ended(h.signIn.get(), &App::SignInCoordinator::ended);
        QVERIFY(h.signIn->start(ProviderID::claude));
        QTRY_VERIFY(h.signIn->isWaitingForKeyring());
        QTRY_VERIFY(wallet.heldOpens() > 0);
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
