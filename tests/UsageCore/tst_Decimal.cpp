/*
 * Checks a decimal number type that keeps at most 34 significant digits: reading and writing text,
 * conversion to and from double, arithmetic and ordering. Slots ending in _data supply the rows
 * for the slot of the same name, and no state passes between tests. Expected values are mostly
 * given as text, so the tests of arithmetic rely on fromString and toString, which textRoundTrip
 * checks on their own. Input that cannot be represented gives nullopt, while division by zero
 * gives a NaN value.
 */
#include "UsageCore/Decimal.h"

#include <QHash>
#include <QTest>
#include <cmath>

using namespace UsageCore;

namespace {
// For literals known to be valid. A typo stops the whole program and names the text, where
// dereferencing an empty optional would be undefined behaviour.
Decimal d(const char *text)
{
    const auto value = Decimal::fromString(QString::fromLatin1(text));
    if (!value)
        qFatal("bad decimal %s", text);
    return *value;
}
} // namespace

class DecimalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalisedEquality()
    {
        QCOMPARE(d("10"), d("10.00"));
        QCOMPARE(d("10"), Decimal(10));
        QCOMPARE(d("1e1"), Decimal(10));
        // The second argument is a power of ten: 5 × 10^-1 = 0.5.
        QCOMPARE(d("0.50"), Decimal(5, -1));
        // Zero has no sign, so -0 and 0 are one value.
        QCOMPARE(d("-0"), Decimal());
        QCOMPARE(d("0.000"), Decimal(0));
        QVERIFY(d("10") != d("10.01"));
        // Equal values must hash alike, or a QHash could hold 10 and 10.00 as two keys.
        QCOMPARE(qHash(d("10")), qHash(d("10.00")));
        QCOMPARE(d("10.00").toString(), QStringLiteral("10"));
    }

    // The canonical form has no exponent, no plus sign and no trailing zeros after the point, and
    // it puts a 0 before a leading point.
    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("integer") << "12" << "12";
        QTest::newRow("fraction") << "12.34" << "12.34";
        QTest::newRow("trailing zeros") << "12.340" << "12.34";
        QTest::newRow("negative") << "-0.5" << "-0.5";
        QTest::newRow("plus") << "+7" << "7";
        QTest::newRow("leading point") << ".25" << "0.25";
        QTest::newRow("small") << "0.0001" << "0.0001";
        QTest::newRow("exponent") << "1.25e3" << "1250";
        QTest::newRow("negative exponent") << "125E-4" << "0.0125";
        QTest::newRow("large") << "1000000" << "1000000";
        QTest::newRow("34 digits") << "1234567890123456789012345678901234" << "1234567890123456789012345678901234";
        // The 35th digit is 5, an exact tie, and it rounds up even though the digit before it is
        // an even 4. The kept digits end in 1235 and a 0 holds the lost place.
        QTest::newRow("35 digits round up") << "12345678901234567890123456789012345"
                                            << "12345678901234567890123456789012350";
        QTest::newRow("35 digits round down") << "1.2345678901234567890123456789012344"
                                              << "1.234567890123456789012345678901234";
        // The carry runs through the nines and leaves a single 1, whose zeros are then normalised
        // away.
        QTest::newRow("rounding carries") << "9.9999999999999999999999999999999999" << "10";
        QTest::newRow("zero") << "0" << "0";
    }

    void textRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        const auto value = Decimal::fromString(text);
        QVERIFY(value);
        QCOMPARE(value->toString(), canonical);
        // Reading the canonical text back must give the same value, so toString loses nothing that
        // survived the rounding on input.
        QCOMPARE(Decimal::fromString(canonical), value);
    }

    // Spaces are not trimmed and a comma is not a decimal point. 1e999 is well formed and still
    // refused, so correct syntax alone is not enough.
    void fromStringRefuses_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *t : {"", "-", ".", "1.2.3", "1,5", " 1", "1 ", "abc", "1e", "1e+", "0x10", "nan", "inf",
                              "1e999"})
            QTest::newRow(t[0] ? t : "empty") << QString::fromLatin1(t);
    }

    void fromStringRefuses()
    {
        QFETCH(QString, text);
        QCOMPARE(Decimal::fromString(text), std::nullopt);
    }

    // The result has the shortest digits that read back as the same double: 0.1 gives 0.1, not its
    // long binary expansion. The error in 0.1 + 0.2 is part of that double and so is kept.
    void fromDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("money") << 19.99 << "19.99";
        QTest::newRow("integral") << 250.0 << "250";
        QTest::newRow("sum keeps double error") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("small") << 1e-05 << "0.00001";
        QTest::newRow("large") << 1e16 << "10000000000000000";
    }

    void fromDouble()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        const auto decimal = Decimal::fromDouble(value);
        QVERIFY(decimal);
        QCOMPARE(decimal->toString(), text);
        // QCOMPARE allows doubles a small relative difference, so the text comparison above is the
        // stricter one.
        QCOMPARE(decimal->toDouble(), value);
    }

    void fromDoubleRefusesNonFinite()
    {
        QCOMPARE(Decimal::fromDouble(std::nan("")), std::nullopt);
        QCOMPARE(Decimal::fromDouble(HUGE_VAL), std::nullopt);
    }

    void arithmetic_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("result");
        QTest::newRow("exact tenths") << "0.1" << "+" << "0.2" << "0.3";
        QTest::newRow("add scales") << "10.5" << "+" << "0.25" << "10.75";
        QTest::newRow("subtract to zero") << "10.00" << "-" << "10" << "0";
        QTest::newRow("subtract negative result") << "1" << "-" << "2.5" << "-1.5";
        QTest::newRow("add opposite signs") << "-5" << "+" << "3" << "-2";
        QTest::newRow("multiply") << "1.5" << "*" << "-4" << "-6";
        QTest::newRow("multiply money") << "19.99" << "*" << "3" << "59.97";
        // The exact product has 67 digits. The first 34 are kept and 33 zeros fill the remaining
        // places.
        QTest::newRow("multiply rounds to 34 digits") << "1234567890123456789012345678901234" << "*"
                                                      << "1234567890123456789012345678901234"
                                                      << "1524157875323883675049535156256667000000000000000000"
                                                         "000000000000000";
        QTest::newRow("divide exact") << "10" << "/" << "4" << "2.5";
        QTest::newRow("divide third") << "1" << "/" << "3" << "0.3333333333333333333333333333333333";
        // The zero before the point is not a significant digit, so 34 digits follow it and the
        // last is rounded from 6 to 7.
        QTest::newRow("divide two thirds rounds up") << "2" << "/" << "3" << "0.6666666666666666666666666666666667";
        QTest::newRow("divide negative") << "-10" << "/" << "3" << "-3.333333333333333333333333333333333";
        QTest::newRow("divide large by small") << "100" << "/" << "0.07" << "1428.571428571428571428571428571429";
        QTest::newRow("divide by huge divisor") << "1" << "/" << "9999999999999999999999999999999999"
                                                << "0.0000000000000000000000000000000001";
        // Digits are counted from the first one that is not zero, here the 5, so small quotients
        // keep their full precision.
        QTest::newRow("divide with 34-digit divisor") << "7" << "/" << "1234567890123456789012345678901234"
                                                      << "0.000000000000000000000000000000005670000051030000464373004225794341";
        // The exact sum has 41 digits, and the 1 lies beyond the 34th.
        QTest::newRow("tiny addend vanishes") << "1e40" << "+" << "1" << "10000000000000000000000000000000000000000";
        // Here the addend is half a unit of the 34th digit, and the tie rounds up.
        QTest::newRow("addend at the last digit") << "1234567890123456789012345678901234" << "+" << "0.5"
                                                  << "1234567890123456789012345678901235";
    }

    void arithmetic()
    {
        QFETCH(QString, a);
        QFETCH(QString, op);
        QFETCH(QString, b);
        QFETCH(QString, result);
        const Decimal x = *Decimal::fromString(a);
        const Decimal y = *Decimal::fromString(b);
        Decimal r;
        if (op == "+")
            r = x + y;
        else if (op == "-")
            r = x - y;
        else if (op == "*")
            r = x * y;
        else
            r = x / y;
        QCOMPARE(r.toString(), result);
        // Text alone would not show a result that carries too many digits inside.
        QVERIFY(r.significantDigits() <= Decimal::maxDigits);
    }

    void divisionByZeroIsNaN()
    {
        const Decimal r = d("1") / d("0.00");
        QVERIFY(r.isNaN());
        QCOMPARE(r.toString(), QStringLiteral("NaN"));
        QVERIFY(std::isnan(r.toDouble()));
        QVERIFY((r + d("1")).isNaN());
        // NaN is neither less nor greater than a number, so code that sorts must not expect an
        // order from it.
        QVERIFY(!(r < d("1")) && !(r > d("1")));
        // Unlike a double, NaN equals itself here, so == can be used to find it.
        QCOMPARE(r, Decimal::nan());
    }

    // The last column is -1, 0 or 1 for a below, equal to or above b.
    void ordering_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("equal scales") << "1.50" << "1.5" << 0;
        QTest::newRow("less") << "1.49" << "1.5" << -1;
        QTest::newRow("negative less") << "-2" << "1" << -1;
        QTest::newRow("both negative") << "-2" << "-1.5" << -1;
        QTest::newRow("different magnitude") << "999" << "1000" << -1;
        QTest::newRow("zero and negative") << "0" << "-0.001" << 1;
        // Comparing the bare digits would put 1 below 9. The scales have to be lined up first, as
        // 10 against 9 hundredths.
        QTest::newRow("fraction digits") << "0.1" << "0.09" << 1;
    }

    void ordering()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const Decimal x = *Decimal::fromString(a);
        const Decimal y = *Decimal::fromString(b);
        QCOMPARE(x < y, order < 0);
        QCOMPARE(x == y, order == 0);
        QCOMPARE(x > y, order > 0);
        // The same pair with the sides swapped, so that < cannot hold both ways.
        QCOMPARE(y < x, order > 0);
    }

    void toDouble()
    {
        QCOMPARE(d("19.99").toDouble(), 19.99);
        QCOMPARE(d("-0.001").toDouble(), -0.001);
        QCOMPARE(d("1234567890123456789012345678901234").toDouble(), 1.234567890123456789e33);
    }

    void integerConstruction()
    {
        // The magnitude of this value does not fit in a long long, so negating it in that type
        // would overflow.
        QCOMPARE(Decimal(std::numeric_limits<long long>::min()).toString(), QStringLiteral("-9223372036854775808"));
        // 1500 × 10^-2 = 15.00, so numbers built from integers are normalised as well.
        QCOMPARE(Decimal(1500, -2).toString(), QStringLiteral("15"));
        QVERIFY(Decimal(-1).isNegative());
        QVERIFY(Decimal().isZero());
    }
};

QTEST_GUILESS_MAIN(DecimalTest)
#include "tst_Decimal.moc"
