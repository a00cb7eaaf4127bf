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

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using UsageCore::ProviderID;

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A shown window of the wallet daemon other than `other`, if any.
QString walletWindow(const QString &other = {})
{
    static const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"KDE Wallet Service\".* (\\d+)x(\\d+)\\+"));
    const QStringList lines = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
                                  .split(u'\n');
    for (const QString &text : lines) {
        const auto match = line.match(text);
        if (!match.hasMatch() || match.captured(1) == other || match.captured(2).toInt() < 100)
            continue;
        if (run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), match.captured(1)}).contains(u"IsViewable"))
            return match.captured(1);
    }
    return {};
}

QString waitForWalletWindow(int ms, const QString &other = {})
{
    QString window;
    if (!QTest::qWaitFor([&] { return !(window = walletWindow(other)).isEmpty(); }, ms))
        return {};
    return window;
}

// A picture of the screen in the test output folder.
void saveScreen(const QString &name)
{
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                 TestEnvironment::outputFolder() + u'/' + name + u".png"});
}

// A click at a point of the window (its own coordinates).
void click(const QString &window, int x, int y)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                                  QString::number(x), QString::number(y), QStringLiteral("click"),
                                                  QStringLiteral("1")});
    QTest::qWait(400);
}

void type(const QString &text)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void key(const QString &name)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
}

} // namespace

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

        // The classic wallet type (its place is fixed by the wizard's text,
        // which names the application), then the new wallet's password,
        // where the dialog puts the focus, twice.
        click(wizard, 108, 182);
        click(wizard, 362, 336);
        const QString password = waitForWalletWindow(10000, wizard);
        if (password.isEmpty())
            saveScreen(QStringLiteral("kwallet-wizard-stuck"));
        QVERIFY2(!password.isEmpty(), "the wallet's password dialog did not show");
        click(password, 5, 5);
        type(QStringLiteral("wallet-pw-1"));
        key(QStringLiteral("Tab"));
        type(QStringLiteral("wallet-pw-1"));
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
