/*
 * Exercises the value-level pieces that sign-in is built from: base64url, PKCE, random tokens,
 * form bodies, JWT claims and the rules of a token set. Table-driven tests come in pairs, where
 * the slot ending in _data fills rows and the slot of the same name runs once per row. The slots
 * share no fields and build their inputs themselves, so they can run alone or in another order.
 * Expected values are written out by hand where the format matters, and round trips cover the
 * rest.
 */
#include "Auth/Base64URL.h"
#include "Auth/FormEncoding.h"
#include "Auth/JWTClaims.h"
#include "Auth/PKCE.h"
#include "Auth/SecureRandom.h"
#include "Auth/TokenSet.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace Auth;

namespace {
// Wraps a payload as the middle of three dot-separated parts. The outer parts are fixed text, and
// claims built this way are still expected to be readable, so reading claims does not involve
// checking a signature.
QString jwt(const QByteArray &payload)
{
    return "eyJhbGciOiJub25lIn0." + Base64URL::encode(payload) + ".sig";
}
} // namespace

class TestAuthPrimitives : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void base64Encode()
    {
        QCOMPARE(Base64URL::encode({}), QString());
        // One, two and three bytes give 2, 3 and 4 characters. Padded base64 would give 4 each
        // time, so these sizes prove that no '=' is added.
        QCOMPARE(Base64URL::encode("a").size(), 2);
        QCOMPARE(Base64URL::encode("ab").size(), 3);
        QCOMPARE(Base64URL::encode("abc").size(), 4);
        // The bits 11111011 11111111 split into 62, 63 and 60 (the last group filled with zeros),
        // which are '-', '_' and '8'. These bytes hit both characters that differ from standard
        // base64.
        QCOMPARE(Base64URL::encode(QByteArray("\xfb\xff")), QString("-_8"));
    }

    void base64Decode_data()
    {
        QTest::addColumn<QString>("text");
        // An invalid QVariant means that decoding must fail. An empty QByteArray is still a valid
        // variant, so the row for empty text asks for success with no bytes, not for a failure.
        QTest::addColumn<QVariant>("bytes");
        QTest::newRow("empty") << "" << QVariant(QByteArray());
        QTest::newRow("url alphabet") << "-_8" << QVariant(QByteArray("\xfb\xff"));
        QTest::newRow("standard with padding") << "+/8=" << QVariant(QByteArray("\xfb\xff"));
        // Five characters leave one over after a group of four. It carries 6 bits, too few for a
        // byte, so the text cannot be complete.
        QTest::newRow("five chars") << "abcde" << QVariant();
        QTest::newRow("space") << "ab cd" << QVariant();
        QTest::newRow("line break") << "ab\ncd" << QVariant();
        QTest::newRow("star") << "ab*d" << QVariant();
        // Padding counts only at the very end and only in the amount the data needs; the three
        // rows from here break that rule in different ways.
        QTest::newRow("inner padding") << "a=bc" << QVariant();
        QTest::newRow("too much padding") << "a===" << QVariant();
        QTest::newRow("padding then data") << "ab==abcd" << QVariant();
    }
    void base64Decode()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, bytes);
        const auto decoded = Base64URL::decode(text);
        QCOMPARE(decoded.has_value(), bytes.isValid());
        if (decoded)
            QCOMPARE(*decoded, bytes.toByteArray());
    }

    void base64RoundTrip()
    {
        // The fixed seed gives the same bytes in each run, so a failure can be repeated. Lengths
        // run from 0 to 66 and cover all three remainders of a division by 3, hence each possible
        // tail.
        QRandomGenerator rng(7);
        for (int n = 0; n < 200; ++n) {
            QByteArray data(n % 67, Qt::Uninitialized);
            for (char &c : data)
                c = char(rng.bounded(256));
            QCOMPARE(Base64URL::decode(Base64URL::encode(data)), std::optional<QByteArray>(data));
        }
    }

    void pkce()
    {
        // This pair is the worked example of RFC 7636, so the challenge is checked against a value
        // that was not produced by this code.
        const PKCE rfc(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"));
        QCOMPARE(rfc.challenge, QString("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        QCOMPARE(rfc.method, QString("S256"));
        const PKCE a, b;
        // 32 bytes are 256 bits; at 6 bits per character that makes 43 without padding. A SHA-256
        // challenge has this length whatever the verifier is.
        QCOMPARE(a.verifier.size(), 43);
        QCOMPARE(a.challenge.size(), 43);
        QVERIFY(a.verifier != b.verifier);
        for (const QString &s : {a.verifier, a.challenge})
            QVERIFY(!s.contains('+') && !s.contains('/') && !s.contains('='));
        QCOMPARE(PKCE(QString()).challenge, QString("47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU"));
    }

    void secureRandom()
    {
        QCOMPARE(SecureRandom::bytes(0).size(), 0);
        QCOMPARE(SecureRandom::bytes(100000).size(), 100000);
        // The argument counts random bytes, not characters: 32 bytes come back as 43 characters of
        // text.
        QCOMPARE(SecureRandom::token(32).size(), 43);
        QVERIFY(SecureRandom::token(32) != SecureRandom::token(32));
    }

    void formEncoding()
    {
        QCOMPARE(FormEncoding::encode({}), QString());
        // A space becomes %20 and a real plus %2B, so the two cannot be confused. The characters
        // ~._- stay as they are, é is escaped as its two UTF-8 bytes, an empty value keeps its
        // '=', and the pairs keep their order.
        QCOMPARE(FormEncoding::encode({{"a b", "x+y/z~._-"}, {"é", ""}}), QString("a%20b=x%2By%2Fz~._-&%C3%A9="));
    }

    void claims_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("readable");
        QTest::newRow("two parts") << "a.b" << false;
        QTest::newRow("four parts") << "a.e30.c.d" << false;
        QTest::newRow("empty payload") << "a..c" << false;
        // The payload has five characters, the length that base64Decode refuses as well.
        QTest::newRow("1 mod 4") << "a.e30zz.c" << false;
        // Valid JSON is not enough: the payload has to be an object, which may be empty as the
        // last row shows.
        QTest::newRow("array") << jwt("[1]") << false;
        QTest::newRow("not json") << jwt("nope") << false;
        QTest::newRow("empty object") << jwt("{}") << true;
    }
    void claims()
    {
        QFETCH(QString, token);
        QFETCH(bool, readable);
        QCOMPARE(JWTClaims::fromToken(token).has_value(), readable);
    }

    void claimValues()
    {
        // The payload mixes the cases that need care: booleans, nulls at three depths, a nested
        // object and a number written as text.
        const auto c = JWTClaims::fromToken(jwt(
            R"({"exp":1700000000,"email":"a@b.c","flag":true,"off":false,"gone":null,"list":[1,null,"x"],"nested":{"plan":"pro","n":null},"expText":"1"})"));
        QVERIFY(c);
        QCOMPARE(c->expiresAt(), 1700000000.0);
        QCOMPARE(c->email(), QString("a@b.c"));
        // A boolean claim reads as a number, true as 1.0, but asking for it as a string gives
        // nothing.
        QCOMPARE((*c)["flag"]->toDouble(), 1.0);
        QCOMPARE((*c)["off"]->toDouble(), 0.0);
        QCOMPARE(c->string("flag"), std::nullopt);
        QVERIFY(!c->raw().contains("gone"));
        // Nulls are dropped inside arrays too, so later items move up: [1,null,"x"] becomes
        // [1,"x"].
        QCOMPARE((*c)["list"]->toArray(), QJsonArray({1, "x"}));
        QCOMPARE(c->object("nested")->value("plan").toString(), QString("pro"));
        QVERIFY(!c->object("nested")->contains("n"));
        QCOMPARE(c->string("nested"), std::nullopt);
        // An expiry given as text is treated as missing; it is not converted to a number.
        const auto text = JWTClaims::fromToken(jwt(R"({"exp":"1700000000"})"));
        QCOMPARE(text->expiresAt(), std::nullopt);
    }

    void tokenSetRefreshRule()
    {
        // Without an expiry no refresh is due, however late the clock is.
        TokenSet t{"a", std::nullopt, std::nullopt, std::nullopt, {}, 0};
        QVERIFY(!t.needsRefresh(1e12, 300));
        // With 301 s left and a leeway of 300 the set is still good; with exactly 300 left it is
        // due. The limit itself therefore counts as due.
        t.expiresAt = 1000 + 301;
        QVERIFY(!t.needsRefresh(1000, 300));
        t.expiresAt = 1000 + 300;
        QVERIFY(t.needsRefresh(1000, 300));
        t.expiresAt = 10;
        QVERIFY(t.needsRefresh(1000, 300));
    }

    void tokenSetMerging()
    {
        const TokenSet old{"old", "r-old", "id-old", 100, {"a", "b"}, 1};
        const TokenSet fresh{"new", std::nullopt, std::nullopt, std::nullopt, {}, 2};
        const TokenSet merged = old.merging(fresh);
        // The refresh token, ID token and scopes fall back to the old set when the answer lacks
        // them. The expiry does not: the old value of 100 belonged to the old access token, so it
        // becomes unknown.
        QCOMPARE(merged, (TokenSet{"new", "r-old", "id-old", std::nullopt, {"a", "b"}, 2}));
        const TokenSet full{"n2", "r2", "i2", 5, {"c"}, 3};
        QCOMPARE(old.merging(full), full);
    }

    void tokenSetJson()
    {
        // Missing optional values leave no key behind, while an empty scope list is written. The
        // half second in obtainedAt must survive the trip.
        const TokenSet bare{"a", std::nullopt, std::nullopt, std::nullopt, {}, 1741000000.5};
        QCOMPARE(UsageCore::Json::compact(bare.toJson()),
                 QByteArray(R"({"accessToken":"a","obtainedAt":1741000000.5,"scopes":[]})"));
        QCOMPARE(TokenSet::fromJson(bare.toJson()), bare);
        const TokenSet full{"a", "r", "i", 1741003600, {"x", "y"}, 1741000000};
        QCOMPARE(TokenSet::fromJson(full.toJson()), full);
        // A null refresh token reads as absent and an unknown key is ignored, so neither makes a
        // stored set unreadable.
        QCOMPARE(TokenSet::fromJson(QJsonDocument::fromJson(R"({"accessToken":"a","obtainedAt":1,"scopes":[],"refreshToken":null,"extra":1})").object()),
                 (TokenSet{"a", std::nullopt, std::nullopt, std::nullopt, {}, 1}));
        // Each text breaks a single field: three leave out a required one and three give one the
        // wrong type. Scopes may be empty but not absent.
        for (const char *bad : {R"({"accessToken":"a","obtainedAt":1})", R"({"accessToken":"a","scopes":[]})",
                                R"({"obtainedAt":1,"scopes":[]})", R"({"accessToken":1,"obtainedAt":1,"scopes":[]})",
                                R"({"accessToken":"a","obtainedAt":1,"scopes":[1]})",
                                R"({"accessToken":"a","obtainedAt":1,"scopes":[],"expiresAt":"soon"})"}) {
            QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError,
                                     TokenSet::fromJson(QJsonDocument::fromJson(bad).object()));
        }
    }

    // A stored set read back is held to the same rule as a token answer:
    // every token sendable as it is and at most 16 KiB.
    void storedTokensAreChecked_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("usable");
        const QString longest(TokenSet::maxTokenLength, u'x');
        for (const QString &key : {QStringLiteral("accessToken"), QStringLiteral("refreshToken"), QStringLiteral("idToken")}) {
            QTest::addRow("%s with CR LF", qPrintable(key)) << key << QStringLiteral("rt_a\r\nX-Injected: 1") << false;
            // The NUL sits in the middle, so a check that stopped at the end of a C string would
            // miss the rest.
            QTest::addRow("%s with NUL", qPrintable(key)) << key << QStringLiteral("rt_a") + QChar(0) + u'b' << false;
            QTest::addRow("%s with a space", qPrintable(key)) << key << QStringLiteral("rt_a b") << false;
            // An empty token is an error even for the two optional fields; it does not count as
            // absent.
            QTest::addRow("%s empty", qPrintable(key)) << key << QString() << false;
            QTest::addRow("%s of 16 KiB", qPrintable(key)) << key << longest << true;
            QTest::addRow("%s of 16 KiB and one", qPrintable(key)) << key << longest + u'x' << false;
            QTest::addRow("%s of 1 MB", qPrintable(key)) << key << QString(1000000, u'a') << false;
        }
    }
    void storedTokensAreChecked()
    {
        QFETCH(QString, key);
        QFETCH(QString, token);
        QFETCH(bool, usable);
        // The starting set is valid and insert() replaces just the one key, so a failure can come
        // only from the token under test.
        QJsonObject stored = TokenSet{"a", "r", "i", std::nullopt, {}, 1}.toJson();
        stored.insert(key, token);
        if (usable)
            QCOMPARE(TokenSet::fromJson(stored).toJson().value(key).toString(), token);
        else
            QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, TokenSet::fromJson(stored));
    }
};

QTEST_GUILESS_MAIN(TestAuthPrimitives)
#include "tst_AuthPrimitives.moc"
