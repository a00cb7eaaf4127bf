/*
 * Checks that the JSON readers accept a member only if it has the requested type and throw
 * DecodingError otherwise. One table drives most of this: each row names a reader and a key of the
 * shared sample() document, and two helpers reduce the required and the optional form of that
 * reader to a word that the row can state. Separate slots then check the values returned, the
 * limits of 64-bit integers, the error message and the parsing of whole documents.
 */
#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace UsageCore;

namespace {

// The document every reader row looks its key up in.
QJsonObject sample()
{
    // Built with parseObject(), so a fault there also shows up in the slots that use this
    // document. "text" holds the digit 1 so that a reader converting strings to numbers would be
    // noticed.
    return JsonRead::parseObject(R"({
        "int": 3, "intDot": 1.0, "negative": -7, "frac": 1.5, "big": 1e300,
        "text": "1", "word": "hello", "yes": true, "no": false, "nil": null,
        "list": [1, 2], "obj": {"a": 1}, "date": "2025-03-01T14:05:00Z",
        "fracDate": "2025-03-01T14:05:00.250Z", "offsetDate": "2025-03-01T15:05:00+01:00"
    })");
}

// Names the kind of reader under test. A new entry needs a case in both switches below and rows in
// strictness_data().
enum class Reader { string, number, integer, boolean, array, object, isoDate };

// Runs the required and the optional reader; returns "ok", "throws" or
// "none" (optional reader only) for each.
QString requiredOutcome(Reader reader, const QJsonObject &o, const QString &key)
{
    try {
        // The returned values are dropped because only throwing or not matters here; values()
        // checks what the readers return.
        switch (reader) {
        case Reader::string: JsonRead::string(o, key); break;
        case Reader::number: JsonRead::number(o, key); break;
        case Reader::integer: JsonRead::integer(o, key); break;
        case Reader::boolean: JsonRead::boolean(o, key); break;
        case Reader::array: JsonRead::array(o, key); break;
        case Reader::object: JsonRead::objectAt(o, key); break;
        case Reader::isoDate: JsonRead::isoDate(o, key); break;
        }
        return QStringLiteral("ok");
    } catch (const DecodingError &) {
        return QStringLiteral("throws");
    }
}

// Three outcomes are possible: a missing or null member gives an empty optional, hence "none",
// while a member of the wrong type still throws as it does with the required reader.
QString optionalOutcome(Reader reader, const QJsonObject &o, const QString &key)
{
    try {
        bool has = false;
        switch (reader) {
        case Reader::string: has = JsonRead::optionalString(o, key).has_value(); break;
        case Reader::number: has = JsonRead::optionalNumber(o, key).has_value(); break;
        case Reader::integer: has = JsonRead::optionalInteger(o, key).has_value(); break;
        case Reader::boolean: has = JsonRead::optionalBool(o, key).has_value(); break;
        case Reader::array: has = JsonRead::optionalArray(o, key).has_value(); break;
        case Reader::object: has = JsonRead::optionalObject(o, key).has_value(); break;
        case Reader::isoDate: has = JsonRead::optionalIsoDate(o, key).has_value(); break;
        }
        return has ? QStringLiteral("ok") : QStringLiteral("none");
    } catch (const DecodingError &) {
        return QStringLiteral("throws");
    }
}

} // namespace

class JsonReadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The last two columns differ only in rows whose member is missing or null: the required
    // reader throws and the optional one reports "none". A wrong type gives "throws" in both.
    void strictness_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("required");
        QTest::addColumn<QString>("optional");
        // Stores the reader as an int, matching the column type; strictness() casts it back.
        auto row = [](const char *name, Reader r, const char *key, const char *req, const char *opt) {
            QTest::newRow(name) << int(r) << QString::fromLatin1(key) << QString::fromLatin1(req)
                                << QString::fromLatin1(opt);
        };
        row("integer from integer", Reader::integer, "int", "ok", "ok");
        // The value decides, not the spelling: 1.0 has no fractional part and counts as an
        // integer, whereas 1.5 below throws instead of being rounded.
        row("integer from 1.0", Reader::integer, "intDot", "ok", "ok");
        row("integer from negative", Reader::integer, "negative", "ok", "ok");
        row("integer from 1.5", Reader::integer, "frac", "throws", "throws");
        row("integer from text", Reader::integer, "text", "throws", "throws");
        row("integer from bool", Reader::integer, "yes", "throws", "throws");
        // 1e300 is a whole number but does not fit into 64 bits, so it must throw and not be
        // clamped or wrapped.
        row("integer out of range", Reader::integer, "big", "throws", "throws");
        row("integer missing", Reader::integer, "absent", "throws", "none");
        row("integer null", Reader::integer, "nil", "throws", "none");
        row("number from integer", Reader::number, "int", "ok", "ok");
        row("number from fraction", Reader::number, "frac", "ok", "ok");
        row("number from bool", Reader::number, "yes", "throws", "throws");
        // Tested apart from true because a conversion to 0 would be just as wrong as one to 1.
        row("number from false", Reader::number, "no", "throws", "throws");
        row("number from text", Reader::number, "text", "throws", "throws");
        row("number missing", Reader::number, "absent", "throws", "none");
        row("string from string", Reader::string, "word", "ok", "ok");
        row("string from number", Reader::string, "int", "throws", "throws");
        row("string from bool", Reader::string, "yes", "throws", "throws");
        row("string null", Reader::string, "nil", "throws", "none");
        // The member is false on purpose: the optional reader must report it as present, since
        // has_value() asks whether there is a value and not whether it is true.
        row("bool from bool", Reader::boolean, "no", "ok", "ok");
        row("bool from number", Reader::boolean, "int", "throws", "throws");
        row("bool from text", Reader::boolean, "word", "throws", "throws");
        row("array from array", Reader::array, "list", "ok", "ok");
        row("array from object", Reader::array, "obj", "throws", "throws");
        row("object from object", Reader::object, "obj", "ok", "ok");
        row("object from array", Reader::object, "list", "throws", "throws");
        row("object missing", Reader::object, "absent", "throws", "none");
        row("date from document form", Reader::isoDate, "date", "ok", "ok");
        row("date with offset", Reader::isoDate, "offsetDate", "ok", "ok");
        // Dates follow the strict form of Iso8601::parse(), so a fraction is refused here although
        // parseProvider() would take it.
        row("date with fraction", Reader::isoDate, "fracDate", "throws", "throws");
        row("date from number", Reader::isoDate, "int", "throws", "throws");
        row("date from other text", Reader::isoDate, "word", "throws", "throws");
        row("date null", Reader::isoDate, "nil", "throws", "none");
    }

    void strictness()
    {
        QFETCH(int, reader);
        QFETCH(QString, key);
        QFETCH(QString, required);
        QFETCH(QString, optional);
        const QJsonObject o = sample();
        QCOMPARE(requiredOutcome(Reader(reader), o, key), required);
        QCOMPARE(optionalOutcome(Reader(reader), o, key), optional);
    }

    // Complements the table, which shows only that a reader succeeded, by checking what it
    // returned.
    void values()
    {
        const QJsonObject o = sample();
        QCOMPARE(JsonRead::integer(o, u"intDot"), 1);
        QCOMPARE(JsonRead::integer(o, u"negative"), -7);
        QCOMPARE(JsonRead::number(o, u"frac"), 1.5);
        QCOMPARE(JsonRead::string(o, u"word"), QStringLiteral("hello"));
        QCOMPARE(JsonRead::boolean(o, u"no"), false);
        QCOMPARE(JsonRead::array(o, u"list"), (QJsonArray{1, 2}));
        QCOMPARE(JsonRead::objectAt(o, u"obj"), (QJsonObject{{"a", 1}}));
        QCOMPARE(JsonRead::isoDate(o, u"date"), 1740837900.0);
        // 15:05 at +01:00 is 14:05 UTC, so both dates give the same number of seconds.
        QCOMPARE(JsonRead::isoDate(o, u"offsetDate"), 1740837900.0);
        QCOMPARE(JsonRead::optionalInteger(o, u"int"), std::optional<qint64>(3));
    }

    // Uses the overload that takes a value directly, without an object and key. The lower limit,
    // -2^63, is exactly representable as a double and must be accepted.
    void integerLimits()
    {
        QCOMPARE(JsonRead::integer(QJsonValue(-9223372036854775808.0)), std::numeric_limits<qint64>::min());
        // 2^63 is one more than the largest qint64. That maximum itself rounds up to 2^63 as a
        // double, so a plain "not greater than the maximum" test in floating point would let this
        // value through.
        QVERIFY_THROWS_EXCEPTION(DecodingError, JsonRead::integer(QJsonValue(9223372036854775808.0)));
        // The literal is 2^53 + 1, which a double cannot hold; it is already 2^53 before the
        // reader sees it, hence the expected ...992.
        QCOMPARE(JsonRead::integer(QJsonValue(9007199254740993.0)), 9007199254740992LL);
    }

    // An error has to say which member was at fault. Both description() and what() are checked,
    // since a handler that knows only std::exception sees just the latter.
    void messageNamesKey()
    {
        try {
            JsonRead::integer(sample(), u"frac");
            // Fails the slot if the reader returns normally; without it, a missing exception would
            // go unnoticed.
            QFAIL("no error");
        } catch (const DecodingError &error) {
            QVERIFY(error.description().contains(QStringLiteral("frac")));
            QVERIFY(QByteArray(error.what()).contains("frac"));
        }
    }

    // The top level must be a single object with nothing after it: arrays, scalars, cut-off text
    // and trailing characters are refused. Duplicate keys are allowed, and duplicateKeyLastWins()
    // checks which value remains.
    void parseObject_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("object") << QByteArray(R"({"a":1})") << true;
        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("duplicate keys, last wins") << QByteArray(R"({"a":1,"a":2})") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("array") << QByteArray("[1]") << false;
        QTest::newRow("scalar") << QByteArray("3") << false;
        QTest::newRow("string") << QByteArray(R"("x")") << false;
        QTest::newRow("not json") << QByteArray("hello") << false;
        QTest::newRow("truncated") << QByteArray(R"({"a":)") << false;
        QTest::newRow("trailing garbage") << QByteArray(R"({"a":1} x)") << false;
    }

    void parseObject()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        // The good rows need no comparison: an exception from parseObject() would escape the slot
        // and fail the test.
        if (ok)
            JsonRead::parseObject(bytes);
        else
            QVERIFY_THROWS_EXCEPTION(DecodingError, JsonRead::parseObject(bytes));
    }

    void duplicateKeyLastWins()
    {
        QCOMPARE(JsonRead::integer(JsonRead::parseObject(R"({"a":1,"a":2})"), u"a"), 2);
    }

    // parseValue() is wider than parseObject() in accepting an array at the top level, which the
    // "[1]" row above refuses, but a bare scalar such as true still throws.
    void parseValueTakesArrays()
    {
        QCOMPARE(JsonRead::parseValue("[1,2]"), QJsonValue(QJsonArray{1, 2}));
        QVERIFY_THROWS_EXCEPTION(DecodingError, JsonRead::parseValue("true"));
    }
};

QTEST_GUILESS_MAIN(JsonReadTest)
#include "tst_JsonRead.moc"
