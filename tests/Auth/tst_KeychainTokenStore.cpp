// test-env: keyring
// Token sets through a real Secret Service (gnome-keyring on a private bus).
#include "Auth/KeychainTokenStore.h"
#include "Auth/MigratingTokenStore.h"
#include "Auth/TokenStoreError.h"
#include "EngineWait.h"
#include "KeyringTestSupport.h"

#include <QCoroSignal>
#include <QTest>

#include <qt6keychain/keychain.h>

using namespace Auth;

namespace {

// Stores text as it stands, without the store's own encoding, so a test can plant items that
// save() would not write. The strings are taken by value because the coroutine suspends, and
// references could outlive the caller's temporaries.
QCoro::Task<void> writeRaw(QString service, QString key, QString text)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    // Without a keyring the job must fail here; with the fallback on, QtKeychain could write the
    // text to plain settings instead and the test would no longer exercise the Secret Service.
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(text);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    // QtKeychain jobs delete themselves through deleteLater() once finished, so the error is read
    // straight after resuming, with no further co_await in between.
    if (job->error() != QKeychain::NoError)
        throw TokenStoreError::keychain(job->error(), job->errorString());
}

} // namespace

// Both stores live as long as the test object and talk to the same keyring. A failed QCOMPARE or
// QVERIFY returns at once and skips the remove() at the end of a test, so the tests that store
// items ask freshKey() for a key instead of sharing one.
class TestKeychainTokenStore : public QObject {
    Q_OBJECT

    std::shared_ptr<KeychainTokenStore> current =
        std::make_shared<KeychainTokenStore>(KeychainTokenStore::defaultService());
    // Shared with each MigratingTokenStore built below, which lets a test look behind the
    // migrating store and see which service holds the set.
    std::shared_ptr<KeychainTokenStore> legacy =
        std::make_shared<KeychainTokenStore>(KeychainTokenStore::legacyService());

private Q_SLOTS:
    // The names are spelled out because stored items are looked up by service name: a changed name
    // would leave sets that are already saved out of reach.
    void serviceNames()
    {
        QCOMPARE(KeychainTokenStore::defaultService(), QStringLiteral("com.brackenfold.tallybird.credentials"));
        QCOMPARE(KeychainTokenStore::legacyService(), QStringLiteral("com.brackenfold.countwren.credentials"));
    }

    void missingKeyLoadsNone()
    {
        const auto key = KeyringTest::freshKey();
        QCOMPARE(EngineTest::wait(current->load(key)), std::nullopt);
        QCOMPARE(EngineTest::wait(legacy->load(key)), std::nullopt);
        MigratingTokenStore migrating(current, legacy);
        QCOMPARE(EngineTest::wait(migrating.load(key)), std::nullopt);
    }

    void saveReadBackAndDelete()
    {
        const auto key = KeyringTest::freshKey();
        const auto first = KeyringTest::sampleTokens(QStringLiteral("first"));
        EngineTest::wait(current->save(first, key));
        QCOMPARE(EngineTest::wait(current->load(key)), std::optional<TokenSet>(first));

        auto second = KeyringTest::sampleTokens(QStringLiteral("second"));
        // The second set lacks two fields the first may have and adds an ID token. Saving must
        // replace the item as a whole: a merge would keep the old refresh token and fail the
        // comparison.
        second.refreshToken.reset();
        second.expiresAt.reset();
        second.idToken = QStringLiteral("header.payload.sig");
        EngineTest::wait(current->save(second, key));
        QCOMPARE(EngineTest::wait(current->load(key)), std::optional<TokenSet>(second));

        EngineTest::wait(current->remove(key));
        QCOMPARE(EngineTest::wait(current->load(key)), std::nullopt);
        // Deleting what is not there succeeds, twice.
        EngineTest::wait(current->remove(key));
        EngineTest::wait(current->remove(key));
    }

    // Both keys have the same account, so only the kind can tell the items apart. If it were left
    // out of the item's name, load(other) would return the set saved under the first key.
    void keysDifferingInKindAreDifferentItems()
    {
        const auto key = KeyringTest::freshKey();
        const CredentialKey other{key.account, QStringLiteral("other")};
        EngineTest::wait(current->save(KeyringTest::sampleTokens(QStringLiteral("k")), key));
        QCOMPARE(EngineTest::wait(current->load(other)), std::nullopt);
        EngineTest::wait(current->remove(key));
    }

    // A write reported failed because the keyring answered too late goes
    // on: renewed tokens (a plain save) land and stay, since the provider
    // may have retired the set they replace; a sign-in's write is taken
    // back, leaving the item as it was (or without a secret).
    void lateWriteIsKeptOrTakenBack_data()
    {
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<bool>("hadFormer");
        QTest::newRow("renewed tokens, new item") << false << false;
        QTest::newRow("renewed tokens over a former set") << false << true;
        QTest::newRow("sign-in, new item") << true << false;
        QTest::newRow("sign-in over a former set") << true << true;
    }
    void lateWriteIsKeptOrTakenBack()
    {
        QFETCH(bool, signIn);
        QFETCH(bool, hadFormer);
        const auto key = KeyringTest::freshKey();
        const auto former = KeyringTest::sampleTokens(QStringLiteral("former"));
        const auto late = KeyringTest::sampleTokens(QStringLiteral("late"));
        if (hadFormer)
            EngineTest::wait(current->save(former, key));
        // Same service and key as the current store, hence the same item, but with a limit of 1 ms
        // that a real keyring is expected to miss.
        KeychainTokenStore hasty(KeychainTokenStore::defaultService(), std::chrono::milliseconds(1));
        std::optional<TokenStoreError> error;
        try {
            if (signIn)
                EngineTest::wait(hasty.saveWaiting(late, key, KeyringWait{std::chrono::milliseconds(1), {}}));
            else
                EngineTest::wait(hasty.save(late, key));
        } catch (const TokenStoreError &e) {
            error = e;
        }
        // Must come before error is dereferenced. It also fails the test if the keyring did answer
        // within the limit, as then there was no late write to check.
        QVERIFY(error);
        QCOMPARE(error->kind(), TokenStoreError::Kind::keychain);
        QCOMPARE(error->description(), QStringLiteral("Keyring: The keyring did not answer in time. (7)"));
        // The late job runs to its end (and is undone, for a sign-in).
        QTest::qWait(1500);
        // A plain save leaves the late set whether or not there was a former one. For a sign-in,
        // hadFormer decides: true gives back the former set, false gives nullopt.
        const std::optional<TokenSet> left = signIn ? (hadFormer ? std::optional(former) : std::nullopt)
                                                    : std::optional(late);
        QCOMPARE(EngineTest::wait(current->load(key)), left);
        EngineTest::wait(current->remove(key));
    }

    // A later write of the item lands after a late one.
    void laterWriteSurvivesALateOne()
    {
        const auto key = KeyringTest::freshKey();
        KeychainTokenStore hasty(KeychainTokenStore::defaultService(), std::chrono::milliseconds(1));
        // The exception only ends the waiting; the write itself may still be under way when the
        // next save starts.
        QVERIFY_THROWS_EXCEPTION(TokenStoreError,
                                 EngineTest::wait(hasty.save(KeyringTest::sampleTokens(QStringLiteral("late")), key)));
        const auto kept = KeyringTest::sampleTokens(QStringLiteral("kept"));
        // Saved through another store object than the late write, so the order has to hold between
        // instances and not just within one.
        EngineTest::wait(current->save(kept, key));
        // Gives the late write time to finish, so that it would show up in the load below if it
        // could still overwrite the kept set.
        QTest::qWait(1500);
        QCOMPARE(EngineTest::wait(current->load(key)), std::optional<TokenSet>(kept));
        EngineTest::wait(current->remove(key));
    }

    void unreadableItemIsCorrupt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("missing obtainedAt") << QStringLiteral("{\"accessToken\":\"x\",\"scopes\":[]}");
        QTest::newRow("not json") << QStringLiteral("hello");
        QTest::newRow("array") << QStringLiteral("[1,2]");
        QTest::newRow("wrong kind") << QStringLiteral("{\"accessToken\":1,\"scopes\":[],\"obtainedAt\":1}");
        // The doubled backslashes leave JSON escapes in the text, so this is valid JSON whose
        // token decodes to one with a real CR and LF. Parsing alone does not reject it; the
        // token's characters have to be checked, as in the next row.
        QTest::newRow("line break in the access token")
            << QStringLiteral("{\"accessToken\":\"abc\\r\\nX-Injected: 1\",\"scopes\":[],\"obtainedAt\":1}");
        QTest::newRow("space in the access token")
            << QStringLiteral("{\"accessToken\":\"a b\",\"scopes\":[],\"obtainedAt\":1}");
    }
    void unreadableItemIsCorrupt()
    {
        QFETCH(QString, text);
        const auto key = KeyringTest::freshKey();
        // key.description() has to be the name under which the store looks for the item; otherwise
        // load() would find nothing and return nullopt instead of throwing.
        EngineTest::wait(writeRaw(KeychainTokenStore::defaultService(), key.description(), text));
        std::optional<TokenStoreError> error;
        try {
            EngineTest::wait(current->load(key));
        } catch (const TokenStoreError &e) {
            error = e;
        }
        QVERIFY(error);
        QCOMPARE(error->kind(), TokenStoreError::Kind::corrupt);
        QCOMPARE(error->description(), QStringLiteral("Stored credentials could not be read."));
        // An item that cannot be read must still be removable.
        EngineTest::wait(current->remove(key));
    }

    // The reader must not depend on the layout the store writes: here the members have extra white
    // space, another order and an unknown name, and the optional tokens are absent. The escaped
    // slash in "a\/b" is the same string as "a/b" in JSON.
    void anyStandardJsonFormReads()
    {
        const auto key = KeyringTest::freshKey();
        EngineTest::wait(writeRaw(KeychainTokenStore::defaultService(), key.description(),
                                  QStringLiteral("{ \"scopes\" : [ \"a\\/b\" ],\n \"obtainedAt\" : 5, "
                                                 "\"accessToken\" : \"x\", \"unknown\": true }")));
        const auto loaded = EngineTest::wait(current->load(key));
        QVERIFY(loaded);
        QCOMPARE(loaded->accessToken, QStringLiteral("x"));
        QCOMPARE(loaded->scopes, QStringList{QStringLiteral("a/b")});
        EngineTest::wait(current->remove(key));
    }

    void formerItemIsMovedOnFirstRead()
    {
        const auto key = KeyringTest::freshKey();
        const auto former = KeyringTest::sampleTokens(QStringLiteral("former"));
        EngineTest::wait(legacy->save(former, key));
        MigratingTokenStore migrating(current, legacy);
        QCOMPARE(EngineTest::wait(migrating.load(key)), std::optional<TokenSet>(former));
        QCOMPARE(EngineTest::wait(current->load(key)), std::optional<TokenSet>(former));
        // The set is moved, not copied: once the current service has it, the former item is gone.
        QCOMPARE(EngineTest::wait(legacy->load(key)), std::nullopt);
        // The second read is served by the current service.
        QCOMPARE(EngineTest::wait(migrating.load(key)), std::optional<TokenSet>(former));
        EngineTest::wait(migrating.remove(key));
        QCOMPARE(EngineTest::wait(current->load(key)), std::nullopt);
    }

    void currentItemWinsAndFormerStays()
    {
        const auto key = KeyringTest::freshKey();
        const auto now = KeyringTest::sampleTokens(QStringLiteral("now"));
        const auto before = KeyringTest::sampleTokens(QStringLiteral("before"));
        EngineTest::wait(current->save(now, key));
        EngineTest::wait(legacy->save(before, key));
        MigratingTokenStore migrating(current, legacy);
        QCOMPARE(EngineTest::wait(migrating.load(key)), std::optional<TokenSet>(now));
        // The former item is only moved when the current service has none. Here the load stops at
        // the current set and leaves the other untouched.
        QCOMPARE(EngineTest::wait(legacy->load(key)), std::optional<TokenSet>(before));
        // Signing out empties both services.
        EngineTest::wait(migrating.remove(key));
        QCOMPARE(EngineTest::wait(current->load(key)), std::nullopt);
        QCOMPARE(EngineTest::wait(legacy->load(key)), std::nullopt);
    }

    void storedTokensAreNotInAnyFileInTheClear()
    {
        const auto key = KeyringTest::freshKey();
        const auto kept = KeyringTest::sampleTokens(QStringLiteral("kept"));
        EngineTest::wait(current->save(kept, key));
        // Shows that the set was really stored; without it the searches below would also pass if
        // nothing had been written.
        QCOMPARE(EngineTest::wait(current->load(key)), std::optional<TokenSet>(kept));
        QVERIFY(!KeyringTest::findTextUnder(KeyringTest::testRoot(), kept.accessToken));
        // Dereferenced without a check, so sampleTokens() must fill in the refresh token. The
        // searches mean something only while the keyring keeps its files under testRoot().
        QVERIFY(!KeyringTest::findTextUnder(KeyringTest::testRoot(), *kept.refreshToken));
        QVERIFY(!KeyringTest::findTextUnder(KeyringTest::testRoot(), QStringLiteral("tb-access-8d41c7e2-")));
        EngineTest::wait(current->remove(key));
    }
};

// Runs with a QCoreApplication, which supplies the event loop that the keyring jobs need and does
// without a display.
QTEST_GUILESS_MAIN(TestKeychainTokenStore)
#include "tst_KeychainTokenStore.moc"
