/*
 * Checks two readers and two writers of decimal text. parseCDouble must consume the entire string
 * or refuse it, while parseLeadingNumber takes the longest number at the front and ignores the
 * rest; shortest writes the fewest digits that read back to the same double, and general6 keeps
 * six significant digits. The tests run after initTestCase has asked for a locale with a decimal
 * comma, so the expected points and refused commas hold regardless of it. Both reader tables share
 * addReadingColumns and row.
 */
#include "UsageCore/NumberText.h"

#include <QTest>
#include <clocale>
#include <cmath>
#include <limits>

using namespace UsageCore;

Q_DECLARE_METATYPE(std::optional<double>)

namespace {
const double inf = std::numeric_limits<double>::infinity();

// A table of texts and the numbers read from them.
void addReadingColumns()
{
    // The order of these two columns must match the order in which row() streams its values.
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("value");
}

// `text` reads as `value`; none when it is refused.
void row(const char *name, const QString &text, std::optional<double> value)
{
    // The parameter type turns a plain double or std::nullopt into the optional that the column
    // expects, so callers can pass either.
    QTest::newRow(name) << text << value;
}
} // namespace

class NumberTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once before the first test function, so the setting covers the whole
    // run.
    void initTestCase()
    {
        // A decimal comma in the process locale must change nothing.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }

    void parseCDouble_data()
    {
        addReadingColumns();
        row("integer", "42", 42.0);
        row("decimal", "1.5", 1.5);
        row("plus sign", "+1.5", 1.5);
        row("minus sign", "-2", -2.0);
        row("exponent", "1e3", 1000.0);
        row("negative exponent", "2.5E-2", 0.025);
        row("leading point", ".5", 0.5);
        row("trailing point", "5.", 5.0);
        row("hex", "0x1A", 26.0);
        row("hex upper X", "0X10", 16.0);
        row("negative hex", "-0x10", -16.0);
        // Hex digits with a binary exponent: 0x1.8 is 1.5, and p1 doubles it to 3.
        row("hex fraction", "0x1.8p1", 3.0);
        row("inf", "inf", inf);
        row("negative infinity word", "-Infinity", -inf);
        row("decimal comma", "1,5", std::nullopt);
        // The C function strtod skips leading white space, so a reader built on it has to turn
        // this down separately.
        row("leading space", " 1", std::nullopt);
        row("leading tab", "\t1", std::nullopt);
        row("trailing space", "1 ", std::nullopt);
        row("trailing text", "12abc", std::nullopt);
        row("empty", "", std::nullopt);
        row("sign only", "-", std::nullopt);
        row("double sign", "+-1", std::nullopt);
        row("double minus", "--1", std::nullopt);
        // Read as a prefix this would be 0 with an x left over; leftover text means refusal, not
        // zero.
        row("hex without digits", "0x", std::nullopt);
        row("hex with inner sign", "0x-1", std::nullopt);
        // A finite number too large for a double is refused, although the word inf is accepted as
        // infinity.
        row("overflow", "1e400", std::nullopt);
        row("negative overflow", "-1e400", std::nullopt);
        // Too small even for a subnormal double, and refused too instead of being rounded to zero.
        row("underflow", "1e-400", std::nullopt);
        row("letters", "abc", std::nullopt);
        row("full-width digits", QStringLiteral("１２"), std::nullopt);
        row("largest", "1.7976931348623157e308", std::numeric_limits<double>::max());
    }

    void parseCDouble()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        QCOMPARE(NumberText::parseCDouble(text), value);
    }

    // NaN is unequal to itself, so an optional holding it could never match a value in the table
    // above. These texts need their own check with isnan.
    void parseCDoubleNaN_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("nan") << "nan";
        QTest::newRow("NAN") << "NAN";
        QTest::newRow("signed nan") << "-nan";
    }

    void parseCDoubleNaN()
    {
        QFETCH(QString, text);
        const auto value = NumberText::parseCDouble(text);
        QVERIFY(value.has_value());
        QVERIFY(std::isnan(*value));
    }

    void shortest_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("integral") << 37.0 << "37";
        QTest::newRow("timestamp half") << 1741000000.5 << "1741000000.5";
        QTest::newRow("small") << 1e-05 << "1e-05";
        QTest::newRow("large") << 1e16 << "1e+16";
        QTest::newRow("negative") << -2.25 << "-2.25";
        // The sum is not the double nearest to 0.3, so all seventeen digits are needed to tell the
        // two apart.
        QTest::newRow("sum") << 0.1 + 0.2 << "0.30000000000000004";
    }

    void shortest()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(NumberText::shortest(value), text);
        // Reading the text back must give the identical double. Inside an optional the comparison
        // is exact, whereas QCOMPARE on bare doubles allows a small relative difference.
        QCOMPARE(NumberText::parseCDouble(text), std::optional<double>(value));
    }

    void general6_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("third of 100") << 33.333333 << "33.3333";
        QTest::newRow("integral") << 100.0 << "100";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("half") << 12.5 << "12.5";
        QTest::newRow("rounds") << 2.0 / 3.0 << "0.666667";
        // Six significant digits cover 999999 but not one million, which switches to an exponent.
        // At the small end 0.0001 is still written out and 0.00001 is not.
        QTest::newRow("million") << 1e6 << "1e+06";
        QTest::newRow("below million") << 999999.0 << "999999";
        QTest::newRow("small") << 0.0001 << "0.0001";
        QTest::newRow("smaller") << 0.00001 << "1e-05";
        QTest::newRow("negative") << -7.25 << "-7.25";
    }

    void general6()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(NumberText::general6(value), text);
    }

    void parseLeadingNumber_data()
    {
        addReadingColumns();
        row("whole", "12.5", 12.5);
        row("rest ignored", "12.5 USD", 12.5);
        row("sign", "-3", -3.0);
        row("plus", "+3", 3.0);
        row("exponent", "1.5e2x", 150.0);
        // An e with no digits after it is not part of the number, so reading falls back to the 3
        // before it; the same goes for 3e+.
        row("exponent without digits", "3e", 3.0);
        row("exponent sign without digits", "3e+", 3.0);
        row("leading point", ".25", 0.25);
        row("trailing point", "7.", 7.0);
        row("comma stops", "1,5", 1.0);
        row("second point stops", "1.2.3", 1.2);
        row("not a number", "abc", std::nullopt);
        row("empty", "", std::nullopt);
        row("point only", ".", std::nullopt);
        row("sign only", "-", std::nullopt);
        row("leading space", " 1", std::nullopt);
        // Here the two readers differ: a value out of range becomes infinity or zero, where
        // parseCDouble refuses it.
        row("huge saturates", "1e999", inf);
        row("tiny is zero", "1e-999", 0.0);
    }

    void parseLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);
        QCOMPARE(NumberText::parseLeadingNumber(text), value);
    }
};

QTEST_GUILESS_MAIN(NumberTextTest)
#include "tst_NumberText.moc"
