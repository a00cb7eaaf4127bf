// test-env: dbus
// test-timeout: 150
// A first sign-in while KDE's wallet daemon asks the user to create a wallet
// and the user takes 35 s of real time over it: longer than D-Bus's reply
// time of 25 s, after which the request to open the wallet ends with NoReply
// while the daemon's window stays open (a fake daemon on the test's private
// bus; every keyring time-out runs on the real clock). The sign-in waits on
// as long as it may wait for the browser: it ends signed in once the wallet
// answers, with the tokens in the wallet and the account's usage fetched.
// This is the one test here that takes that long.
#include "AccountFlowHarness.h"

#include "FakeKWallet.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using UsageCore::ProviderID;

class TestSignInSlowWallet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        HTTP::URLSessionHTTPClient::setLoopbackOnly(true);
        FakeKWallet::actAsPlasmaSession();
    }

    void signInOutlastsTheBusReplyTime()
    {
        FakeKWallet wallet;
        QVERIFY(wallet.isRegistered());
        wallet.setOpenDelay(std::chrono::seconds(35));
        AccountFlowHarness h(QStringLiteral("slow-wallet"),
                             std::make_shared<Auth::KeychainTokenStore>(Auth::KeychainTokenStore::defaultService()),
                             300);
        QSignalSpy ended(h.signIn.get(), &App::SignInCoordinator::ended);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(h.signIn->start(ProviderID::claude));
        QTRY_VERIFY_WITH_TIMEOUT(h.signIn->isWaitingForKeyring() && wallet.heldOpens() > 0, 10000);

        QVERIFY(ended.size() == 1 || ended.wait(80000));
        const qint64 took = clock.elapsed();
        QVERIFY2(h.alerts.shown.isEmpty(),
                 qPrintable(h.alerts.shown.isEmpty() ? QString() : h.alerts.shown[0].informativeText));
        // Past the bus's reply time, and ended within seconds of the answer
        // (the fake's timer may fire up to 5 % early).
        QVERIFY2(took > 30000 && took < 45000, qPrintable(QString::number(took)));
        // The first request ran out of reply time and was asked again.
        QVERIFY(wallet.opens() >= 2);
        QVERIFY(!h.signIn->isWaitingForKeyring());

        QCOMPARE(h.store->accounts().size(), 1);
        const auto account = h.store->accounts()[0];
        QCOMPARE(h.savedAccounts(), h.store->accounts());
        const QString stored = wallet.password(Auth::KeychainTokenStore::defaultService(),
                                               Auth::CredentialKey::oauthKey(account.id).description());
        QVERIFY(!stored.isEmpty());
        QVERIFY(!Auth::KeychainTokenStore::decode(stored).accessToken.isEmpty());
        QCOMPARE(h.provider.requests(FakeProvider::Endpoint::claudeUsage).size(), 1);
        QVERIFY(h.store->snapshots().contains(account.id));
    }
};

QTEST_GUILESS_MAIN(TestSignInSlowWallet)
#include "tst_SignInSlowWallet.moc"
