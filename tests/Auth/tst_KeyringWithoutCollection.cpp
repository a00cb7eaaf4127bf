// test-env: dbus
// A session bus whose Secret Service (started on demand) has no unlocked
// collection and cannot ask for a password: saving fails with a keyring
// error within a few seconds, reading finds nothing, and no token text
// reaches any file.
#include "Auth/KeychainTokenStore.h"
#include "Auth/MigratingTokenStore.h"
#include "Auth/TokenStoreError.h"
#include "EngineWait.h"
#include "KeyringTestSupport.h"

#include <QElapsedTimer>
#include <QTest>

using namespace Auth;

class TestKeyringWithoutCollection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveFailsWithAKeyringError()
    {
        auto current = std::make_shared<KeychainTokenStore>(KeychainTokenStore::defaultService());
        auto legacy = std::make_shared<KeychainTokenStore>(KeychainTokenStore::legacyService());
        MigratingTokenStore store(current, legacy);
        const CredentialKey key = KeyringTest::freshKey();
        QElapsedTimer elapsed;
        elapsed.start();
        std::optional<TokenStoreError> error;
        try {
            EngineTest::wait(store.save(KeyringTest::sampleTokens(), key));
        } catch (const TokenStoreError &e) {
            error = e;
        }
        QVERIFY(elapsed.elapsed() < 5000);
        QVERIFY2(error, "expected a keyring error");
        QCOMPARE(error->kind(), TokenStoreError::Kind::keychain);
        QVERIFY2(error->description().startsWith(QStringLiteral("Keyring: ")), qPrintable(error->description()));
        QVERIFY(error->description().endsWith(QStringLiteral(" (7)")));
    }

    void loadFindsNothing()
    {
        KeychainTokenStore store(KeychainTokenStore::defaultService());
        QCOMPARE(EngineTest::wait(store.load(KeyringTest::freshKey())), std::nullopt);
    }

    void noTokenTextIsLeftOnDisk()
    {
        QVERIFY(!KeyringTest::findTextUnder(KeyringTest::testRoot(), KeyringTest::sampleTokens().accessToken));
        QVERIFY(!KeyringTest::findTextUnder(KeyringTest::testRoot(), *KeyringTest::sampleTokens().refreshToken));
    }
};

QTEST_GUILESS_MAIN(TestKeyringWithoutCollection)
#include "tst_KeyringWithoutCollection.moc"
