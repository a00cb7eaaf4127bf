// test-env: x11 dbus
// test-timeout: 200
// The whole application (composition root, loopback fake provider) with
// KDE's real wallet daemon (kwalletd5, started by the bus on demand as in a
// Plasma session) under a real window manager (xfwm4):
// 1. A first sign-in from the set-up window: the daemon's create-a-wallet
//    wizard is a dialog of the set-up window (WM_TRANSIENT_FOR) and stands
//    above it. Answered, it leaves a wallet that holds the account's tokens.
// 2. That wallet locked, the application starts again. Its fetch waits for
//    the wallet's password, which the user types only 40 s later, when the
//    fetch (after 10 s) and D-Bus (after 25 s) have given up on their
//    requests: the usage is fetched within seconds of the unlock all the
//    same, not at the next refresh.
// The second part uses the wallet the first one made.
#include "CountingAlerts.h"
#include "RootHarness.h"

#include "AppUI/Settings/SetupWindowController.h"
#include "AppUI/Settings/SetupWizard.h"
#include "Auth/KeychainTokenStore.h"
#include "FakeKWallet.h"
#include "KWalletDialogs.h"
#include "TestBrowser.h"
#include "UsageEngine/RefreshEngine.h"
#include "XfwmSession.h"
#include "flows/SignInCoordinator.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace KWalletDialogs;
using UsageEngine::AccountState;

namespace {

const QString walletPassword = QStringLiteral("wallet-pw-1");

QCoro::Task<void> visit(TestBrowser *browser, QUrl url)
{
    co_await browser->open(std::move(url));
}

// The window ids an xprop line lists, in order.
QList<quint64> windowIds(const QString &text)
{
    static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    QList<quint64> ids;
    for (auto it = id.globalMatch(text.section(u'#', 1)); it.hasNext();)
        ids.append(it.next().captured().toULongLong(nullptr, 16));
    return ids;
}

// The window that `window` is a dialog of, or 0.
quint64 transientFor(quint64 window)
{
    return windowIds(run(QStringLiteral("xprop"),
                         {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_TRANSIENT_FOR")}))
        .value(0);
}

// Whether the window manager stacks `upper` above `lower`.
bool stackedAbove(quint64 upper, quint64 lower)
{
    const QList<quint64> stacking = windowIds(
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
    return stacking.contains(upper) && stacking.indexOf(upper) > stacking.indexOf(lower);
}

QDBusMessage walletCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kwalletd5"), QStringLiteral("/modules/kwalletd5"), QStringLiteral("org.kde.KWallet"), method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

} // namespace

class TestRealKWalletPrompts : public QObject {
    Q_OBJECT

    XfwmSession m_session;
    RootHarness m_rig;
    TestBrowser m_browser;
    std::shared_ptr<CountingAlerts> m_alerts = std::make_shared<CountingAlerts>();

    // A root over the real keyring, whose browser is the test's.
    void startRoot()
    {
        auto config = m_rig.configurationWithFakes();
        config.tokenStore = std::make_shared<Auth::KeychainTokenStore>(Auth::KeychainTokenStore::defaultService());
        config.alerts = m_alerts;
        config.openUrl = [this](const QUrl &url) {
            visit(&m_browser, url);
            return true;
        };
        m_rig.root = std::make_unique<App::CompositionRoot>(config);
        m_rig.root->start();
    }

private Q_SLOTS:
    void initTestCase()
    {
        FakeKWallet::actAsPlasmaSession();
        QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/kwalletd5")), "libkf5wallet-bin is not installed");
        QVERIFY(m_session.start());
        // The bus starts the real daemon when asked for it.
        QVERIFY(FakeKWallet::startOnDemand(QStringLiteral("/usr/bin/kwalletd5")));
    }

    void cleanupTestCase()
    {
        m_rig.root.reset();
        FakeKWallet::stopDaemonStartedOnDemand();
    }

    void walletWizardIsADialogOfTheSetUpWindow()
    {
        startRoot();
        App::CompositionRoot &root = *m_rig.root;
        // No account yet: the set-up window shows, and a sign-in starts from it.
        QTRY_VERIFY(root.setupWindow()->isShown());
        QVERIFY(QTest::qWaitForWindowActive(root.setupWindow()->window()));
        const quint64 setup = root.setupWindow()->window()->winId();
        AppUI::SetupWizard *steps = root.setupWindow()->wizard();
        steps->findChild<QPushButton *>(QStringLiteral("setupPrimaryButton"))->click();
        QCOMPARE(steps->step(), AppUI::SetupStep::signIn);
        QTest::mouseClick(steps->findChild<QWidget *>(QStringLiteral("providerRow_claude"))
                              ->findChild<QPushButton *>(QStringLiteral("signInButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(root.signIn()->isSigningIn());

        const QString wizard = waitForWalletWindow(20000);
        QVERIFY2(!wizard.isEmpty(), "the wallet's wizard did not show");
        QVERIFY(root.signIn()->isWaitingForKeyring());
        QTest::qWait(1000);
        saveScreen(QStringLiteral("kwallet-wizard-over-setup"));
        const quint64 dialog = wizard.toULongLong(nullptr, 16);
        const quint64 parent = transientFor(dialog);
        const bool above = stackedAbove(dialog, setup);
        qInfo("the wizard 0x%llx is a dialog of 0x%llx and stands %s the set-up window 0x%llx", dialog, parent,
              above ? "above" : "below", setup);

        // The wallet is made, and the sign-in ends with the tokens in it.
        QVERIFY2(!typeNewWalletPassword(wizard, walletPassword).isEmpty(), "the wallet's password dialog did not show");
        key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!root.signIn()->isSigningIn(), 20000);
        QVERIFY2(m_alerts->shown.isEmpty(), qPrintable(m_alerts->shown.join(u'\n')));
        QCOMPARE(root.store()->accounts().size(), 1);
        QTRY_COMPARE(m_rig.usageRequests(), 1);

        QCOMPARE(parent, setup);
        QVERIFY(above);
    }

    void lockedWalletAtStartIsReadOnceUnlocked()
    {
        QVERIFY2(m_rig.root && m_rig.root->store()->accounts().size() == 1, "the wallet was not made");
        const auto account = m_rig.root->store()->accounts().constFirst();
        const int fetched = m_rig.usageRequests();
        m_rig.root.reset();
        // The wallet closes (as after a log-out), so it asks for its password.
        QCOMPARE(walletCall(QStringLiteral("close"), {QStringLiteral("kdewallet"), true}).type(),
                 QDBusMessage::ReplyMessage);
        QCOMPARE(walletCall(QStringLiteral("isOpen"), {QStringLiteral("kdewallet")}).arguments().value(0), QVariant(false));

        startRoot();
        App::CompositionRoot &root = *m_rig.root;
        const QString prompt = waitForWalletWindow(20000);
        QVERIFY2(!prompt.isEmpty(), "the wallet's password dialog did not show");

        // The user takes 40 s to get to it: the fetch gave up after 10 s,
        // D-Bus gave up on its request after 25 s.
        QTest::qWait(40000);
        QCOMPARE(walletWindow(), prompt);
        QCOMPARE(m_rig.usageRequests(), fetched);
        QVERIFY(root.engine()->waitsForKeyring(account.id));
        QVERIFY(!root.store()->states().value(account.id).isProblem());

        click(prompt, 5, 5);
        type(walletPassword);
        QElapsedTimer answered;
        answered.start();
        key(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.usageRequests() > fetched, 15000);
        qInfo("usage fetched %lld ms after the wallet's password", answered.elapsed());
        QVERIFY2(answered.elapsed() < 5000, qPrintable(QString::number(answered.elapsed())));
        QTRY_COMPARE(root.store()->states().value(account.id), AccountState::ok());
        QVERIFY(!root.engine()->isWaitingForKeyring());
        QVERIFY2(m_alerts->shown.isEmpty(), qPrintable(m_alerts->shown.join(u'\n')));
    }
};

QTEST_MAIN(TestRealKWalletPrompts)
#include "tst_RealKWalletPrompts.moc"
