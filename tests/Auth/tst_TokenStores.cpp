/*
 * Exercises the credential code from its value types up to its stores. The early tests check keys,
 * error texts, origins and the JSON text that a token set becomes as a secret; the later ones run
 * the in-memory store and the migrating store built on top of two others. The coroutine stores are
 * driven by waiting on each task in turn, so every step has ended before the next check. Stores
 * are created inside each test, which leaves the constant key as the only shared object. Failures
 * are injected into the in-memory stores to show which side of a migration is touched, and in what
 * order.
 */
#include "Auth/CredentialKey.h"
#include "Auth/CredentialOrigin.h"
#include "Auth/InMemoryTokenStore.h"
#include "Auth/KeychainTokenStore.h"
#include "Auth/MigratingTokenStore.h"
#include "Auth/TokenStoreError.h"
#include "EngineWait.h"
#include "UsageCore/DecodingError.h"

#include <QSet>
#include <QTest>

using namespace Auth;
using UsageCore::AccountID;

namespace {

// Samples differ only in the access token, so two calls with the same argument compare equal. The
// slash in the refresh token and the half second in expiresAt matter to the test of the encoded
// text.
TokenSet sample(const QString &access)
{
    TokenSet t;
    t.accessToken = access;
    t.refreshToken = QStringLiteral("refresh/1");
    t.expiresAt = 1741003600.5;
    t.scopes = {QStringLiteral("a"), QStringLiteral("b")};
    t.obtainedAt = 1741000000;
    return t;
}

const CredentialKey key = CredentialKey::oauthKey(AccountID(QStringLiteral("0b9d5a4e-1111-4222-8333-444455556666")));

// A store whose later loads return something other than what was saved.
class ForgetfulStore final : public TokenStore {
public:
    // Finding nothing after a save that reported success is what makes the migration's read-back
    // comparison fail.
    QCoro::Task<std::optional<TokenSet>> load(CredentialKey) override { co_return std::nullopt; }
    QCoro::Task<void> save(TokenSet, CredentialKey) override { co_return; }
    QCoro::Task<void> remove(CredentialKey) override { co_return; }
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestTokenStores : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void credentialKey()
    {
        QCOMPARE(key.description(), QStringLiteral("0b9d5a4e-1111-4222-8333-444455556666.oauth"));
        QCOMPARE(CredentialKey::oauth(), QStringLiteral("oauth"));
        // Same account, different second field: the keys must differ, so equality covers both
        // fields. The set then holds 2 entries for 3 insertions, which also needs the hash to
        // agree with equality.
        const CredentialKey other{key.account, QStringLiteral("other")};
        QVERIFY(!(key == other));
        QSet<CredentialKey> set{key, other, key};
        QCOMPARE(set.size(), 2);
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("message") << 3 << QStringLiteral("Access denied") << QStringLiteral("Keyring: Access denied (3)");
        QTest::newRow("no message") << 7 << QString() << QStringLiteral("Keyring: error (7)");
        // The message holds a placeholder of its own. If it were inserted first and the status by
        // a second arg() call, the 4 would land inside the message; the expected text keeps %1 as
        // it is.
        QTest::newRow("placeholder in the message") << 4 << QStringLiteral("No %1 here")
                                                    << QStringLiteral("Keyring: No %1 here (4)");
    }
    void errorTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(TokenStoreError::keychain(status, message).description(), text);
        QCOMPARE(TokenStoreError::corrupt().description(), QStringLiteral("Stored credentials could not be read."));
    }

    void credentialOriginJson()
    {
        QCOMPARE(toJson(CredentialOrigin::app), QJsonValue(QStringLiteral("app")));
        QCOMPARE(credentialOriginFromJson(QJsonValue(QStringLiteral("imported"))), CredentialOrigin::imported);
        // The raw lookup is case-sensitive and answers an unknown name with nullopt, while the
        // JSON reader throws, both for an unknown name and for a value that is no string.
        QCOMPARE(credentialOriginFromRaw(u"App"), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, credentialOriginFromJson(QJsonValue(QStringLiteral("x"))));
        QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, credentialOriginFromJson(QJsonValue(1)));
    }

    void secretIsCompactJsonWithNumericDates()
    {
        TokenSet t = sample(QStringLiteral("acc"));
        const QString text = KeychainTokenStore::encode(t);
        // The exact text is pinned: keys in alphabetical order, no spaces, slashes escaped, and
        // dates as plain numbers that keep a fraction only where there is one.
        QCOMPARE(text, QStringLiteral("{\"accessToken\":\"acc\",\"expiresAt\":1741003600.5,\"obtainedAt\":1741000000,"
                                      "\"refreshToken\":\"refresh\\/1\",\"scopes\":[\"a\",\"b\"]}"));
        QCOMPARE(KeychainTokenStore::decode(text), t);
        QVERIFY_THROWS_EXCEPTION(TokenStoreError, KeychainTokenStore::decode(QStringLiteral("{\"scopes\":[]}")));
    }

    // A stored access token is read back only when it can be sent as it is.
    void storedAccessTokenMustBeSendable_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("readable");
        // The row holds both ends of the accepted range, '!' (0x21) and '~' (0x7E). The space
        // (0x20) and DEL (0x7F) rows below sit just outside it.
        QTest::newRow("visible ASCII bounds") << QStringLiteral("!azAZ09-._~+/=") << true;
        // In an HTTP header, CR LF ends the line, so the rest of this token would become a header
        // of its own.
        QTest::newRow("CR LF header") << QStringLiteral("abc\r\nX-Injected: 1") << false;
        QTest::newRow("line feed") << QStringLiteral("abc\n") << false;
        QTest::newRow("space") << QStringLiteral("a b") << false;
        QTest::newRow("tab") << QStringLiteral("a\tb") << false;
        // The NUL sits in the middle of three characters. A check that stopped at it would see
        // only "a" and accept the token.
        QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << false;
        QTest::newRow("DEL") << QStringLiteral("a\x7f") << false;
        QTest::newRow("non-ASCII") << QStringLiteral("caf\u00e9") << false;
    }
    void storedAccessTokenMustBeSendable()
    {
        QFETCH(QString, token);
        QFETCH(bool, readable);
        QCOMPARE(TokenSet::isSendable(token), readable);
        // Encoding has to succeed even for a token that can't be sent; the refusal belongs to
        // decode, which throws instead of returning a partial token set.
        const QString text = KeychainTokenStore::encode(sample(token));
        if (readable)
            QCOMPARE(KeychainTokenStore::decode(text).accessToken, token);
        else
            QVERIFY_THROWS_EXCEPTION(TokenStoreError, KeychainTokenStore::decode(text));
    }

    void inMemoryStoreCountsAndFails()
    {
        InMemoryTokenStore store;
        QCOMPARE(EngineTest::wait(store.load(key)), std::nullopt);
        EngineTest::wait(store.save(sample(QStringLiteral("x")), key));
        EngineTest::wait(store.save(sample(QStringLiteral("y")), key));
        // The count is of save calls, not of items: the second save replaced the first under the
        // same key.
        QCOMPARE(store.saveCount(), 2);
        QCOMPARE(EngineTest::wait(store.load(key))->accessToken, QStringLiteral("y"));
        store.failRemoves(TokenStoreError::keychain(2, QStringLiteral("no")));
        QVERIFY_THROWS_EXCEPTION(TokenStoreError, EngineTest::wait(store.remove(key)));
        // A failed remove must leave the item in place. Passing nullopt afterwards lifts the
        // injected error.
        QVERIFY(store.item(key));
        store.failRemoves(std::nullopt);
        EngineTest::wait(store.remove(key));
        // Removing a key that is already gone is not an error, so callers need not check first.
        EngineTest::wait(store.remove(key));
        QCOMPARE(store.items().size(), 0);
    }

    void migrationCopiesReadsBackThenDeletes()
    {
        auto current = std::make_shared<InMemoryTokenStore>();
        auto legacy = std::make_shared<InMemoryTokenStore>(QHash<CredentialKey, TokenSet>{{key, sample(QStringLiteral("old"))}});
        MigratingTokenStore store(current, legacy);
        QCOMPARE(EngineTest::wait(store.load(key)), std::optional<TokenSet>(sample(QStringLiteral("old"))));
        QCOMPARE(current->item(key), std::optional<TokenSet>(sample(QStringLiteral("old"))));
        QCOMPARE(legacy->item(key), std::nullopt);
        // The first load missed and led to the copy, the second read the copy back for comparison.
        // The direct item() checks are not counted.
        QCOMPARE(current->loadCount(), 2);
        EngineTest::wait(store.load(key));
        // The second load is answered by the current store, so the former one is not asked again.
        QCOMPARE(legacy->loadCount(), 1);
    }

    void migrationKeepsTheFormerItemWhenTheCopyDoesNotReadBack()
    {
        auto legacy = std::make_shared<InMemoryTokenStore>(QHash<CredentialKey, TokenSet>{{key, sample(QStringLiteral("old"))}});
        MigratingTokenStore store(std::make_shared<ForgetfulStore>(), legacy);
        // The caller still gets the old tokens although the copy could not be confirmed; only the
        // delete is skipped.
        QCOMPARE(EngineTest::wait(store.load(key)), std::optional<TokenSet>(sample(QStringLiteral("old"))));
        QVERIFY(legacy->item(key));
    }

    void migrationStopsWhenTheCurrentStoreCannotBeWritten()
    {
        auto current = std::make_shared<InMemoryTokenStore>();
        current->failSaves(TokenStoreError::keychain(3, QStringLiteral("denied")));
        auto legacy = std::make_shared<InMemoryTokenStore>(QHash<CredentialKey, TokenSet>{{key, sample(QStringLiteral("old"))}});
        MigratingTokenStore store(current, legacy);
        // Caught by hand because the error's value is compared, not just its type. The store must
        // pass on the save's own error unchanged.
        try {
            EngineTest::wait(store.load(key));
            QFAIL("expected the save's error");
        } catch (const TokenStoreError &e) {
            QCOMPARE(e, TokenStoreError::keychain(3, QStringLiteral("denied")));
        }
        QVERIFY(legacy->item(key));
    }

    void migratingSaveAndRemove()
    {
        auto current = std::make_shared<InMemoryTokenStore>();
        auto legacy = std::make_shared<InMemoryTokenStore>(QHash<CredentialKey, TokenSet>{{key, sample(QStringLiteral("old"))}});
        MigratingTokenStore store(current, legacy);
        EngineTest::wait(store.save(sample(QStringLiteral("new")), key));
        QCOMPARE(legacy->saveCount(), 0);
        // A failing current delete leaves the former item alone.
        current->failRemoves(TokenStoreError::keychain(7, {}));
        QVERIFY_THROWS_EXCEPTION(TokenStoreError, EngineTest::wait(store.remove(key)));
        // Zero calls, not just a kept item: the current store is deleted from first, and its error
        // ends the removal there.
        QCOMPARE(legacy->removeCount(), 0);
        current->failRemoves(std::nullopt);
        // A failing former delete is ignored.
        legacy->failRemoves(TokenStoreError::keychain(7, {}));
        // An error passed on from the former store would escape here and fail the test.
        EngineTest::wait(store.remove(key));
        QCOMPARE(current->item(key), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestTokenStores)
#include "tst_TokenStores.moc"
