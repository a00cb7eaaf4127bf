/*
 * Checks the conversion between seconds since the Unix epoch, held as a double, and ISO 8601 text,
 * along with the clocks that supply such seconds. Fixed pairs test each direction, and further
 * slots compare the results with QDateTime and feed formatted text back to the parser. Two parsers
 * are told apart: parse() takes whole seconds only, while parseProvider() also takes a fraction
 * after a dot. Time or text that cannot be converted gives an empty optional, not an exception.
 */
#include "UsageCore/Clock.h"
#include "UsageCore/Iso8601.h"

#include <QDateTime>
#include <QTest>
#include <cmath>
#include <limits>

using namespace UsageCore;

// Several slots share their names with the functions they test, such as format() and parse(), so
// calls inside the class need the Iso8601:: qualifier to reach the tested function.
class Iso8601Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void format_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << 0.0 << "1970-01-01T00:00:00Z";
        QTest::newRow("ordinary") << 1740837900.0 << "2025-03-01T14:05:00Z";
        // Fractions are dropped, not rounded: .999 stays in second 00.
        QTest::newRow("fraction floored") << 1740837900.999 << "2025-03-01T14:05:00Z";
        // Flooring goes towards the past, so -0.5 becomes -1 and lands on 23:59:59. Cutting
        // towards zero would give the epoch itself.
        QTest::newRow("before epoch fraction floored") << -0.5 << "1969-12-31T23:59:59Z";
        QTest::newRow("leap day") << 951782400.0 << "2000-02-29T00:00:00Z";
        // Two days before the year 1 row, which makes it -62135769600 and puts it in year 0; year
        // 0 therefore has to be supported.
        QTest::newRow("distant past") << Iso8601::distantPast << "0000-12-30T00:00:00Z";
        QTest::newRow("first second of year 0") << -62167219200.0 << "0000-01-01T00:00:00Z";
        QTest::newRow("year 1") << -62135596800.0 << "0001-01-01T00:00:00Z";
        QTest::newRow("last second of 9999") << 253402300799.0 << "9999-12-31T23:59:59Z";
        QTest::newRow("distant future") << 64092211200.0 << "4001-01-01T00:00:00Z";
    }

    void format()
    {
        QFETCH(double, t);
        QFETCH(QString, text);
        QCOMPARE(Iso8601::format(t), std::optional<QString>(text));
    }

    // The first two rows lie one second outside the limits that format_data() accepts:
    // 253402300799 is the last second of 9999 and -62167219200 the first of year 0.
    void formatOutOfRange_data()
    {
        QTest::addColumn<double>("t");
        QTest::newRow("year 10000") << 253402300800.0;
        QTest::newRow("year -1") << -62167219201.0;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
        // Far too large for a 64-bit integer. It has to be refused while still a double, since
        // converting it first would be undefined behaviour in C++.
        QTest::newRow("huge") << 1e300;
    }

    void formatOutOfRange()
    {
        QFETCH(double, t);
        QCOMPARE(Iso8601::format(t), std::nullopt);
        QCOMPARE(Iso8601::compactStamp(t), std::nullopt);
    }

    // Uses Qt's own calendar as an independent reference. The odd 3671 seconds are 1 h 1 min 11 s,
    // so the time of day shifts from sample to sample along with the date.
    void agreesWithQDateTime()
    {
        // Every 97 days and some odd seconds across 1900–2100.
        for (qint64 s = -2208988800; s < 4102444800; s += 97 * 86400 + 3671) {
            const QString expected = QDateTime::fromSecsSinceEpoch(s, Qt::UTC).toString(Qt::ISODate);
            QCOMPARE(Iso8601::format(double(s)).value(), expected);
            QCOMPARE(Iso8601::parse(expected), std::optional<double>(double(s)));
        }
    }

    // Every row goes to both parsers, so this table holds only text without a fraction.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("t");
        QTest::newRow("Z") << "2025-03-01T14:05:00Z" << 1740837900.0;
        // The offset is subtracted to reach UTC: 15:05 less 1:00 is 14:05. In the next row, 09:35
        // with -04:30 becomes 09:35 plus 4:30, again 14:05.
        QTest::newRow("plus offset") << "2025-03-01T15:05:00+01:00" << 1740837900.0;
        QTest::newRow("minus offset") << "2025-03-01T09:35:00-04:30" << 1740837900.0;
        QTest::newRow("zero offset") << "2025-03-01T14:05:00+00:00" << 1740837900.0;
        QTest::newRow("distant past") << "0000-12-30T00:00:00Z" << Iso8601::distantPast;
        QTest::newRow("leap day") << "2000-02-29T00:00:00Z" << 951782400.0;
        QTest::newRow("last second") << "9999-12-31T23:59:59Z" << 253402300799.0;
        // The four-digit limit applies to the written year, not to the resulting time. 23:00 at
        // -02:00 is 01:00 UTC on the first day of year 10000, 3600 seconds past the first value
        // that format() refuses.
        QTest::newRow("offset leaves the year") << "9999-12-31T23:00:00-02:00" << 253402304400.0;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(double, t);
        QCOMPARE(Iso8601::parse(text), std::optional<double>(t));
        QCOMPARE(Iso8601::parseProvider(text), std::optional<double>(t));
    }

    // Near misses, each breaking one rule of the strict form: fixed widths, upper-case T and Z, a
    // required zone with a colon in its offset, and fields in range. Only parse() is held to this
    // table.
    void parseRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("fraction") << "2025-03-01T14:05:00.250Z";
        QTest::newRow("no zone") << "2025-03-01T14:05:00";
        QTest::newRow("lower-case t") << "2025-03-01t14:05:00Z";
        QTest::newRow("lower-case z") << "2025-03-01T14:05:00z";
        QTest::newRow("space separator") << "2025-03-01 14:05:00Z";
        QTest::newRow("compact offset") << "2025-03-01T14:05:00+0100";
        QTest::newRow("hour offset") << "2025-03-01T14:05:00+01";
        QTest::newRow("no seconds") << "2025-03-01T14:05Z";
        QTest::newRow("date only") << "2025-03-01";
        QTest::newRow("month 13") << "2025-13-01T00:00:00Z";
        QTest::newRow("month 0") << "2025-00-01T00:00:00Z";
        QTest::newRow("day 0") << "2025-03-00T00:00:00Z";
        QTest::newRow("February 29 of a common year") << "2025-02-29T00:00:00Z";
        // 1900 is divisible by 100 but not by 400, so it is a common year; 2000, accepted in
        // parse_data(), is a leap year.
        QTest::newRow("February 29 of 1900") << "1900-02-29T00:00:00Z";
        QTest::newRow("April 31") << "2025-04-31T00:00:00Z";
        QTest::newRow("hour 24") << "2025-03-01T24:00:00Z";
        QTest::newRow("minute 60") << "2025-03-01T14:60:00Z";
        QTest::newRow("leap second") << "2016-12-31T23:59:60Z";
        QTest::newRow("offset minute 60") << "2025-03-01T14:05:00+01:60";
        QTest::newRow("offset hour 24") << "2025-03-01T14:05:00+24:00";
        QTest::newRow("five-digit year") << "10000-01-01T00:00:00Z";
        QTest::newRow("negative year") << "-0001-01-01T00:00:00Z";
        QTest::newRow("three-digit year") << "999-01-01T00:00:00Z";
        QTest::newRow("trailing text") << "2025-03-01T14:05:00Z ";
        QTest::newRow("leading space") << " 2025-03-01T14:05:00Z";
        // A pattern ending in "$" can match just before a final newline, so this row guards the
        // end of the text separately from the trailing space.
        QTest::newRow("trailing newline") << "2025-03-01T14:05:00Z\n";
        // These characters are digits to Unicode-aware tests such as QChar::isDigit(), yet only
        // ASCII digits may pass.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("٢٠٢٥-03-01T14:05:00Z");
    }

    void parseRefuses()
    {
        QFETCH(QString, text);
        QCOMPARE(Iso8601::parse(text), std::nullopt);
    }

    void parseProvider_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("t");
        const double base = 1740837900.0;
        QTest::newRow("milliseconds") << "2025-03-01T14:05:00.250Z" << std::optional(base + 0.25);
        QTest::newRow("one digit") << "2025-03-01T14:05:00.5Z" << std::optional(base + 0.5);
        // Digits after the third are cut off, not rounded: .123999 gives .123 and not .124.
        QTest::newRow("microseconds kept to ms") << "2025-03-01T14:05:00.123999Z" << std::optional(base + 0.123);
        QTest::newRow("nanoseconds with offset") << "2025-03-01T16:05:00.000000001+02:00" << std::optional(base);
        QTest::newRow("whole seconds") << "2025-03-01T14:05:00Z" << std::optional(base);
        QTest::newRow("dot without digits") << "2025-03-01T14:05:00.Z" << std::optional<double>();
        QTest::newRow("comma fraction") << "2025-03-01T14:05:00,250Z" << std::optional<double>();
        QTest::newRow("fraction without zone") << "2025-03-01T14:05:00.250" << std::optional<double>();
    }

    void parseProvider()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<double>, t);
        const auto parsed = Iso8601::parseProvider(text);
        // Comparing presence first makes it valid to dereference both optionals below. The
        // tolerance is needed because neighbouring doubles near 1.7e9 lie about 2.4e-7 apart, so
        // .123 cannot be held exactly.
        QCOMPARE(parsed.has_value(), t.has_value());
        if (t)
            QVERIFY(std::fabs(*parsed - *t) < 1e-6);
    }

    // Whole seconds only, since format() floors and a fraction would not come back.
    void roundTrip()
    {
        for (double t : {Iso8601::distantPast, 0.0, 1740837900.0, 253402300799.0, -62167219200.0})
            QCOMPARE(Iso8601::parse(Iso8601::format(t).value()), std::optional<double>(t));
    }

    void compactStamp()
    {
        // Floored like format(), 7.9 seconds gives 07, with the dashes and colons left out.
        QCOMPARE(Iso8601::compactStamp(1740837907.9), std::optional<QString>("20250301T140507Z"));
    }

    void manualClock()
    {
        ManualClock clock(100);
        QCOMPARE(clock.now(), 100.0);
        clock.advance(2.5);
        QCOMPARE(clock.now(), 102.5);
        // The clock may also be set back, here from 102.5 to 7.
        clock.set(7);
        QCOMPARE(clock.now(), 7.0);
        // Reads through the base class, as code that takes a Clock does, and must see the time set
        // on the derived object.
        const Clock &base = clock;
        QCOMPARE(base.now(), 7.0);
    }

    // Compares two separate readings of the system time, so five seconds of slack keep a slow
    // machine from failing the slot.
    void systemClock()
    {
        SystemClock clock;
        const double expected = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
        QVERIFY(std::fabs(clock.now() - expected) < 5.0);
    }
};

QTEST_GUILESS_MAIN(Iso8601Test)
#include "tst_Iso8601.moc"
