// No session bus and so no Secret Service at all: every keyring operation
// fails with a keyring error within a few seconds, and nothing is ever
// written to a file instead.
#include "Auth/KeychainTokenStore.h"
#include "Auth/TokenStoreError.h"
#include "EngineWait.h"
#include "KeyringTestSupport.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Auth;

// The data rows each run one store operation and keep the keyring error it throws; the last slot
// then searches the test root for the sample tokens. Qt Test runs slots in the order they are
// declared, so that search comes after the save has been tried.
class TestKeyringUnavailable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void operationsFailWithAKeyringError_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("save") << QStringLiteral("save");
        QTest::newRow("load") << QStringLiteral("load");
        QTest::newRow("remove") << QStringLiteral("remove");
    }
    void operationsFailWithAKeyringError()
    {
        QFETCH(QString, operation);
        KeychainTokenStore store(QStringLiteral("com.brackenfold.tallybird.test-unavailable"));
        const CredentialKey key = KeyringTest::freshKey();
        QElapsedTimer elapsed;
        elapsed.start();
        // Stays empty when the operation returns normally, which the check below reports in its
        // own words. An exception of another type is not caught here and fails the test.
        std::optional<TokenStoreError> error;
        std::optional<TokenSet> loaded;
        try {
            if (operation == u"save")
                EngineTest::wait(store.save(KeyringTest::sampleTokens(), key));
            else if (operation == u"load")
                loaded = EngineTest::wait(store.load(key));
            else
                EngineTest::wait(store.remove(key));
        } catch (const TokenStoreError &e) {
            error = e;
        }
        // Logged before the checks, so the time taken and the error text can still be read when
        // one of them fails.
        qInfo().noquote() << operation << "took" << elapsed.elapsed() << "ms:"
                          << (error ? error->description() : QStringLiteral("no error"));
        QVERIFY(elapsed.elapsed() < 5000);
        QVERIFY2(error, "expected a keyring error");
        QCOMPARE(error->kind(), TokenStoreError::Kind::keychain);
        QVERIFY(error->description().startsWith(QStringLiteral("Keyring: ")));
    }

    void noTokenTextIsLeftOnDisk()
    {
        QVERIFY(!KeyringTest::findTextUnder(KeyringTest::testRoot(), KeyringTest::sampleTokens().accessToken));
        // The refresh token is optional in a set; the dereference needs the sample set to carry
        // one.
        QVERIFY(!KeyringTest::findTextUnder(KeyringTest::testRoot(), *KeyringTest::sampleTokens().refreshToken));
    }
};

QTEST_GUILESS_MAIN(TestKeyringUnavailable)
#include "tst_KeyringUnavailable.moc"
