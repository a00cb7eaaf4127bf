// test-env: keyring
// Which keyring a Plasma session's tokens go to does not depend on whether
// KDE's wallet daemon already ran. QtKeychain looks for kwalletd5 at its
// first job and takes the Secret Service when the daemon has not answered
// within about half a second; a daemon that the bus starts on demand takes
// longer. Here the session has an unlocked Secret Service (gnome-keyring)
// and a kwalletd5 that the bus starts on demand in 1.5 s (a stand-in: this
// program started again with --serve-fake-kwalletd5): the set goes to the
// wallet, and none reaches the Secret Service.
#include "Auth/KeychainTokenStore.h"
#include "EngineWait.h"
#include "FakeKWallet.h"
#include "KeyringTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace Auth;

namespace {

const QString walletService = QStringLiteral("org.kde.kwalletd5");

// The stand-in daemon: comes up 1.5 s after the bus started it and serves
// until the bus goes.
int serveFakeWallet(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv("DBUS_STARTER_ADDRESS"));
    QThread::msleep(1500);
    QCoreApplication app(argc, argv);
    FakeKWallet wallet;
    if (!wallet.isRegistered())
        return 1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&app] {
        if (!QDBusConnection::sessionBus().isConnected())
            app.quit();
    });
    watch.start(200);
    return app.exec();
}

// What the running wallet daemon holds for the item (blocking: it is
// another process).
QString walletPassword(const QString &folder, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(walletService, QStringLiteral("/modules/kwalletd5"),
                                                       QStringLiteral("org.kde.KWallet"),
                                                       QStringLiteral("readPassword"));
    call << 7 << folder << key << folder;
    const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(call);
    return reply.isValid() ? reply.value() : QString();
}

// What the Secret Service holds for the item as QtKeychain stores it.
QString secretServicePassword(const QString &service, const QString &key)
{
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"), key});
    if (!lookup.waitForFinished(10000))
        return QStringLiteral("(secret-tool did not finish)");
    return QString::fromUtf8(lookup.readAllStandardOutput());
}

} // namespace

class TestKeyringBackendChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        FakeKWallet::actAsPlasmaSession();
        // The bus starts this program as kwalletd5 when asked for it.
        QVERIFY(FakeKWallet::startOnDemand(QCoreApplication::applicationFilePath()
                                           + QStringLiteral(" --serve-fake-kwalletd5")));
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(walletService));
    }

    void cleanupTestCase() { FakeKWallet::stopDaemonStartedOnDemand(); }

    void tokensGoToTheWalletThatIsStartedOnDemand()
    {
        KeychainTokenStore store(KeychainTokenStore::defaultService());
        const CredentialKey key = KeyringTest::freshKey();
        const TokenSet tokens = KeyringTest::sampleTokens(QStringLiteral("backend"));
        EngineTest::wait(store.save(tokens, key));
        QCOMPARE(secretServicePassword(KeychainTokenStore::defaultService(), key.description()), QString());
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(walletService));
        QCOMPARE(walletPassword(KeychainTokenStore::defaultService(), key.description()),
                 KeychainTokenStore::encode(tokens));
        QCOMPARE(EngineTest::wait(store.load(key)), std::optional(tokens));
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--serve-fake-kwalletd5") == 0)
        return serveFakeWallet(argc, argv);
    QCoreApplication app(argc, argv);
    TestKeyringBackendChoice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_KeyringBackendChoice.moc"
