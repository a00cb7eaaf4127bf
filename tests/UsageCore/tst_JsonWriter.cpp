/*
 * Pins down the exact bytes the Json writers produce for nesting, string escapes, numbers and key
 * order, and the EncodingError they raise for numbers JSON cannot hold. Qt Test calls each slot
 * whose name ends in _data first, then runs the slot of the same name once per row, which reads
 * its inputs by column name with QFETCH. Slots without a table build their document inline. The
 * comparisons are on whole byte arrays, so a change of one space or one hex digit fails a test.
 */
#include "UsageCore/EncodingError.h"
#include "UsageCore/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <limits>

using namespace UsageCore;

class JsonWriterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prettyNested()
    {
        // Keys are listed out of order here, so the expected text also shows that they come out
        // sorted at each level. The default QJsonValue is null and has to appear as null, not be
        // dropped from the array.
        QJsonObject inner{{"b", 2}, {"a", QJsonArray{1, "x", true, QJsonValue()}}};
        QJsonObject doc{{"zeta", inner}, {"alpha", QJsonObject()}, {"list", QJsonArray()}};
        // The layout is two spaces per level, a space on both sides of the colon, empty containers
        // closed on the same line, and no newline after the last brace.
        const QByteArray expected = "{\n"
                                    "  \"alpha\" : {},\n"
                                    "  \"list\" : [],\n"
                                    "  \"zeta\" : {\n"
                                    "    \"a\" : [\n"
                                    "      1,\n"
                                    "      \"x\",\n"
                                    "      true,\n"
                                    "      null\n"
                                    "    ],\n"
                                    "    \"b\" : 2\n"
                                    "  }\n"
                                    "}";
        QCOMPARE(Json::pretty(doc), expected);
    }

    void compactNested()
    {
        QJsonObject doc{{"b", QJsonArray{QJsonObject{{"y", false}, {"x", 1.5}}}}, {"a", "s/t"}};
        // Compact output has no whitespace at all and still escapes the slash, so s/t becomes
        // s\/t.
        QCOMPARE(Json::compact(doc), QByteArray(R"({"a":"s\/t","b":[{"x":1.5,"y":false}]})"));
    }

    void topLevelArrayAndEmpty()
    {
        QCOMPARE(Json::pretty(QJsonArray{1, 2}), QByteArray("[\n  1,\n  2\n]"));
        QCOMPARE(Json::pretty(QJsonArray()), QByteArray("[]"));
        QCOMPARE(Json::pretty(QJsonObject()), QByteArray("{}"));
        // Empty containers stay two characters long when nested as well, with just a comma between
        // them.
        QCOMPARE(Json::compact(QJsonArray{QJsonArray(), QJsonObject()}), QByteArray("[[],{}]"));
    }

    void prettyUnescapedSlashes()
    {
        QJsonObject doc{{"statusLine", QJsonObject{{"command", "/home/a b/x.sh"}, {"type", "command"}}}};
        // Two things differ from pretty(): slashes stay bare, so the path remains readable, and
        // the text ends with a newline.
        QCOMPARE(Json::prettyUnescapedSlashes(doc),
                 QByteArray("{\n  \"statusLine\" : {\n    \"command\" : \"/home/a b/x.sh\",\n"
                            "    \"type\" : \"command\"\n  }\n}\n"));
    }

    void strings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain") << QStringLiteral("abc") << QByteArray(R"("abc")");
        QTest::newRow("quote") << QStringLiteral("a\"b") << QByteArray(R"("a\"b")");
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QByteArray(R"("a\\b")");
        QTest::newRow("slash") << QStringLiteral("https://x/y") << QByteArray(R"("https:\/\/x\/y")");
        QTest::newRow("short escapes") << QStringLiteral("\b\f\n\r\t") << QByteArray(R"("\b\f\n\r\t")");
        // Built from a QChar so that the string really holds one NUL character; a conversion from
        // a C string would stop there and test the empty string instead.
        QTest::newRow("nul") << QString(QChar(0)) << QByteArray(R"("\u0000")");
        QTest::newRow("control lower-case hex") << QStringLiteral("\x01\x1f\x0b\x1b")
                                                << QByteArray(R"("\u0001\u001f\u000b\u001b")");
        // 0x7f lies above the range below 0x20 that JSON requires to be escaped, so it passes
        // through as one raw byte.
        QTest::newRow("delete raw") << QStringLiteral("\x7f") << QByteArray("\"\x7f\"");
        QTest::newRow("unicode raw") << QStringLiteral("é…😀") << QStringLiteral("\"é…😀\"").toUtf8();
        QTest::newRow("line separator raw") << QString(QChar(0x2028)) << QStringLiteral("\"\u2028\"").toUtf8();
    }

    void strings()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        QCOMPARE(Json::compact(text), json);
        // The same text serves as an object key, which proves that keys go through the same
        // escaping as values.
        QCOMPARE(Json::compact(QJsonObject{{text, 1}}), QByteArray("{" + json + ":1}"));
    }

    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        QTest::newRow("integral") << 37.0 << QByteArray("37");
        QTest::newRow("negative integral") << -12.0 << QByteArray("-12");
        QTest::newRow("timestamp") << 1741000000.0 << QByteArray("1741000000");
        QTest::newRow("fractional timestamp") << 1741000000.5 << QByteArray("1741000000.5");
        QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
        QTest::newRow("small") << 1e-05 << QByteArray("1e-05");
        QTest::newRow("2^53 - 1") << 9007199254740991.0 << QByteArray("9007199254740991");
        // Whole numbers keep plain digits at this size, though from here on a double can no longer
        // represent each integer. The next row, 1e16, is where the exponent form begins.
        QTest::newRow("2^53") << 9007199254740992.0 << QByteArray("9007199254740992");
        QTest::newRow("1e16") << 1e16 << QByteArray("1e+16");
        QTest::newRow("large integral") << 1e15 << QByteArray("1000000000000000");
        // Sixteen digits are enough to read back the same double, so no seventeenth is written.
        QTest::newRow("third") << 1.0 / 3.0 << QByteArray("0.3333333333333333");
        QTest::newRow("percent") << 42.5 << QByteArray("42.5");
        QTest::newRow("negative fraction") << -0.25 << QByteArray("-0.25");
        QTest::newRow("max") << std::numeric_limits<double>::max() << QByteArray("1.7976931348623157e+308");
    }

    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, json);
        QCOMPARE(Json::compact(value), json);
        QCOMPARE(Json::numberText(value).toLatin1(), json);
        // The number also has to keep its text after being stored in a QJsonArray and written by
        // the indenting writer.
        QCOMPARE(Json::pretty(QJsonArray{value}), QByteArray("[\n  " + json + "\n]"));
    }

    void keySortByUtf16()
    {
        // UTF-16 order: upper case before lower case, "é" (U+00E9) before
        // U+FF21, and a surrogate pair (U+1F600 → D83D) before U+FF21.
        QJsonObject doc{{"b", 1}, {"B", 2}, {"a", 3}, {QStringLiteral("é"), 4},
                        {QString(QChar(0xff21)), 5}, {QStringLiteral("😀"), 6}, {"aa", 7}, {"", 8}};
        // The empty key sorts first and a key sorts before its own extensions, so a comes before
        // aa. Sorting by code point would put the emoji last, since U+1F600 is greater than
        // U+FF21; only a comparison of UTF-16 units gives this order.
        const QByteArray expected = QStringLiteral(
                                        "{\"\":8,\"B\":2,\"a\":3,\"aa\":7,\"b\":1,\"é\":4,\"😀\":6,\"\uff21\":5}")
                                        .toUtf8();
        QCOMPARE(Json::compact(doc), expected);
    }

    void nonFiniteFails_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    }

    void nonFiniteFails()
    {
        QFETCH(double, value);
        QVERIFY_THROWS_EXCEPTION(EncodingError, Json::numberText(value));
        // The bad number sits inside an object in an array in an object, so the error has to
        // travel out through each level. QJsonDocument would write null in its place; these
        // writers must throw instead.
        const QJsonObject nested{{"a", QJsonArray{1, QJsonObject{{"x", value}}}}};
        QVERIFY_THROWS_EXCEPTION(EncodingError, Json::pretty(nested));
        QVERIFY_THROWS_EXCEPTION(EncodingError, Json::compact(nested));
        QVERIFY_THROWS_EXCEPTION(EncodingError, Json::prettyUnescapedSlashes(nested));
    }
};

// Runs the tests without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(JsonWriterTest)
#include "tst_JsonWriter.moc"
