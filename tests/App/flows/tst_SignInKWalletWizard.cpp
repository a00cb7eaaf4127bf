// test-env: x11 dbus
// test-timeout: 150
// A first sign-in with KDE's real wallet daemon (kwalletd5, started by the
// bus on demand as in a Plasma session) and no wallet yet: the daemon shows
// its create-a-wallet wizard, which the user (xdotool) answers only 40 s
// later, past D-Bus's reply time of 25 s: the classic wallet type, then the
// new wallet's password. The sign-in waits meanwhile, then ends signed in
// within seconds: the tokens are in the new wallet and the usage is fetched.
#include "AccountFlowHarness.h"

#include "FakeKWallet.h"
#include "KWalletDialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using UsageCore::ProviderID;
using namespace KWalletDialogs;

class TestSignInKWalletWizard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        HTTP::URLSessionHTTPClient::setLoopbackOnly(true);
        FakeKWallet::actAsPlasmaSession();
        QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/kwalletd5")), "libkf5wallet-bin is not installed");
        // The bus starts the real daemon when asked for it.
        QVERIFY(FakeKWallet::startOnDemand(QStringLiteral("/usr/bin/kwalletd5")));
    }

    void cleanupTestCase() { FakeKWallet::stopDaemonStartedOnDemand(); }

    void signInWaitsForTheWalletWizard()
    {
        AccountFlowHarness h(QStringLiteral("kwallet-wizard"),
                             std::make_shared<Auth::KeychainTokenStore>(Auth::KeychainTokenStore::defaultService()),
                             300);
        QSignalSpy ended(h.signIn.get(), &App::SignInCoordinator::ended);
        QVERIFY(h.signIn->start(ProviderID::claude));
        const QString wizard = waitForWalletWindow(20000);
        QVERIFY2(!wizard.isEmpty(), "the wallet's wizard did not show");
        QVERIFY(h.signIn->isWaitingForKeyring());

        // The user takes 40 s to get to it.
        QTest::qWait(40000);
        QVERIFY2(h.alerts.shown.isEmpty(), qPrintable(h.alerts.shown.value(0).informativeText));
        QVERIFY(ended.isEmpty());
        QVERIFY(h.signIn->isWaitingForKeyring());
        QCOMPARE(walletWindow(), wizard);

        // The classic wallet type, then the new wallet's password.
        QVERIFY2(!typeNewWalletPassword(wizard, QStringLiteral("wallet-pw-1")).isEmpty(),
                 "the wallet's password dialog did not show");
        QElapsedTimer answered;
        answered.start();
        key(QStringLiteral("Return"));

        QVERIFY(ended.size() == 1 || ended.wait(20000));
        QVERIFY2(answered.elapsed() < 10000, qPrintable(QString::number(answered.elapsed())));
        QVERIFY2(h.alerts.shown.isEmpty(), qPrintable(h.alerts.shown.value(0).informativeText));
        QCOMPARE(h.store->accounts().size(), 1);
        const auto account = h.store->accounts()[0];
        QCOMPARE(h.provider.requests(FakeProvider::Endpoint::claudeUsage).size(), 1);
        QVERIFY(h.store->snapshots().contains(account.id));
        const auto stored = h.keyringItem(account.id);
        QVERIFY(stored);
        QVERIFY(!stored->accessToken.isEmpty());
    }
};

QTEST_MAIN(TestSignInKWalletWizard)
#include "tst_SignInKWalletWizard.moc"
