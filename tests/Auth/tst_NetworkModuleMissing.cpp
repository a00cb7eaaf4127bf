// test-env: keyring
// The network and keyring code comes from a module loaded when it is first
// needed. When it cannot be loaded (missing or broken), one warning names
// the folders searched and the fault; then every request, sign-in listener
// and keyring call fails with its usual clear error, nothing crashes, and
// no keyring item is touched.
#include "AsyncWait.h"
#include "Auth/KeychainTokenStore.h"
#include "Auth/LoopbackRedirectServer.h"
#include "Auth/TokenStoreError.h"
#include "HTTP/HTTPError.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "KeyringTestSupport.h"
#include "Net/NetworkBackendLoader.h"
#include "Platform/NetworkMonitor.h"

#include <QCoroSignal>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <qt6keychain/keychain.h>

using namespace Auth;

namespace {

// The raw helpers below and the store under test share this service name, so a test can plant an
// item and read it back without going through the store.
const QString service = QStringLiteral("com.brackenfold.tallybird.test-module-missing");

// Reads one item with QtKeychain directly, so it works while the store's own path is down. The key
// is taken by value because a coroutine keeps its own copy across the wait. The caller must keep
// text alive until the task ends.
QCoro::Task<QKeychain::Error> readRaw(QString key, QString *text)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    // QtKeychain jobs delete themselves after finishing by default. The error and the text are
    // read after the wait, so the job has to outlive its finished signal.
    job->setAutoDelete(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const QKeychain::Error error = job->error();
    *text = job->textData();
    // The coroutine may be resumed from inside the job's own finished signal, so deletion is left
    // to the event loop.
    job->deleteLater();
    co_return error;
}

// Drops the job's error. A write that failed shows up later, when readRaw finds no item or another
// text.
QCoro::Task<void> writeRaw(QString key, QString text)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(text);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    job->deleteLater();
}

} // namespace

// Qt Test runs the slots in declaration order, and the order matters here. The first slot needs a
// loader that has not been tried yet and provokes its one warning. The request, keyring, listener
// and monitor slots then rely on that failed attempt, while the last two call load() with folders
// of their own.
class NetworkModuleMissingTest : public QObject {
    Q_OBJECT
private:
    // A member, so that the folder exists as long as the test object. Nothing is put into it.
    QTemporaryDir m_empty;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_empty.isValid());
        // Has to happen before anything uses the network, or the loader would look in other
        // folders and might find the real module.
        Net::NetworkBackendLoader::setSearchDirs({m_empty.path()});
    }

    // The first use reports it, once; every later one fails quietly.
    void requestsFailWithATransportError()
    {
        QVERIFY(!Net::NetworkBackendLoader::attempted());
        // Also an assertion: Qt Test fails the slot if the announced message never comes. The path
        // is escaped because it goes into a regular expression.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Network module libtallybird-net\\.so not usable "
                                                               "\\(searched ")
                                                + QRegularExpression::escape(m_empty.path())
                                                + QStringLiteral("\\): requests, sign-ins and the keyring fail")));
        HTTP::URLSessionHTTPClient client(5, nullptr);
        // The first pass is a GET without a body and sets off the load. The second is a POST with
        // a body and meets a load that has already failed, and both must end in the same error.
        for (int attempt = 0; attempt < 2; ++attempt) {
            HTTP::HTTPRequest request;
            request.url = QUrl(QStringLiteral("http://127.0.0.1:9/usage"));
            request.method = attempt == 0 ? "GET" : "POST";
            request.body = attempt == 0 ? QByteArray() : QByteArray("grant_type=refresh_token");
            const auto error = AsyncWait::error<HTTP::HTTPError>(client.send(request));
            QCOMPARE(error.kind(), HTTP::HTTPError::Kind::transport);
            QCOMPARE(error.urlErrorCode(), -1);
            QCOMPARE(error.description(), QStringLiteral("Network error: Tallybird's network module could not be loaded."));
        }
        // Cancelling must be harmless when no transport was ever created.
        client.cancelAll();
        QVERIFY(Net::NetworkBackendLoader::attempted());
        QCOMPARE(client.transport(), nullptr);
    }

    void keyringCallsFailAndTouchNothing()
    {
        // An item already stored stays as it is.
        const CredentialKey key = KeyringTest::freshKey();
        // Encoded the way the store does it, so the item is a realistic one and the later
        // comparison covers its full text.
        const QString stored = KeychainTokenStore::encode(KeyringTest::sampleTokens(QStringLiteral("kept")));
        AsyncWait::run(writeRaw(key.description(), stored));

        KeychainTokenStore store(service);
        for (const QString &operation : {QStringLiteral("load"), QStringLiteral("save"), QStringLiteral("remove")}) {
            std::optional<TokenStoreError> error;
            try {
                if (operation == u"load")
                    AsyncWait::result(store.load(key));
                else if (operation == u"save")
                    AsyncWait::run(store.save(KeyringTest::sampleTokens(QStringLiteral("new")), key));
                else
                    AsyncWait::run(store.remove(key));
            } catch (const TokenStoreError &e) {
                error = e;
            }
            // An empty optional means the operation finished without throwing, and the message
            // names which of the three it was.
            QVERIFY2(error, qPrintable(operation));
            QCOMPARE(error->kind(), TokenStoreError::Kind::keychain);
            QVERIFY(!error->isTimeout());
            QCOMPARE(error->description(),
                     QStringLiteral("Keyring: Tallybird's network module could not be loaded. (5)"));
        }
        QString text;
        // NoError shows that remove left the item in place, and the equal text shows that save did
        // not overwrite it.
        QCOMPARE(AsyncWait::result(readRaw(key.description(), &text)), QKeychain::NoError);
        QCOMPARE(text, stored);
    }

    void theSignInListenerFails()
    {
        try {
            // Port 0 lets the system pick a free port, so a port already in use cannot be the
            // reason for the failure.
            LoopbackRedirectServer::start({0}, QStringLiteral("/callback"), QStringLiteral("state"));
            QFAIL("a listener started without the network module");
        } catch (const LoopbackListenError &e) {
            QCOMPARE(e.description(),
                     QStringLiteral("Couldn't listen on local port 0: Tallybird's network module could not be loaded."));
        }
    }

    void theNetworkIsNotWatched()
    {
        // Makes systemBusExists() true, so that start() does not fail merely for want of a bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:abstract=/tmp/tallybird-test-system-bus");
        QVERIFY(Platform::QtNetworkMonitor::systemBusExists());
        Platform::QtNetworkMonitor monitor;
        QVERIFY(!monitor.start());
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    // A file under the module's name that is no library, or a library
    // without the entry point, is reported with what was wrong.
    void aBrokenModuleIsReportedWithItsFault_data()
    {
        // Empty content tells the test to copy a real library instead of writing bytes. The fault
        // is a piece of regular expression, so it may list alternatives with a bar.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fault");
        QTest::newRow("not a library") << QByteArray("not a library") << QStringLiteral("file too short|invalid ELF");
        QTest::newRow("another library") << QByteArray() << QStringLiteral("tallybirdNetworkBackend1");
    }
    void aBrokenModuleIsReportedWithItsFault()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString path = dir.filePath(Net::NetworkBackendLoader::fileName());
        if (content.isEmpty()) {
            // A real shared object, without the entry point.
            QString other;
            // searchDirs() has to give the built programs' folders here, not the empty one from
            // initTestCase; the last slot loads from the same list. If no folder has the library,
            // other stays empty and the copy below fails with a hint.
            for (const QString &folder : Net::NetworkBackendLoader::searchDirs()) {
                if (QFile::exists(folder + QStringLiteral("/libtallybird-history-plot.so")))
                    other = folder + QStringLiteral("/libtallybird-history-plot.so");
            }
            QVERIFY2(QFile::copy(other, path), "build libtallybird-history-plot.so first");
        } else {
            // The file object ends with this block, which closes the file and flushes the bytes
            // before load() opens it.
            QFile broken(path);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write(content);
        }
        // The parentheses keep the bar inside the fault. Without them "file too short|invalid ELF"
        // would split the whole pattern in two.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("not usable \\(searched .*; .*(") + fault
                                                + QStringLiteral(")")));
        QCOMPARE(Net::NetworkBackendLoader::load({dir.path()}), nullptr);
    }

    void theBuiltModuleIsFoundNextToThePrograms()
    {
        // Loads from the real folders after the failures above, so an earlier failed attempt must
        // not stop a load with explicit folders.
        QVERIFY(Net::NetworkBackendLoader::load(Net::NetworkBackendLoader::searchDirs()));
    }
};

QTEST_GUILESS_MAIN(NetworkModuleMissingTest)
#include "tst_NetworkModuleMissing.moc"
