// Percents, countdowns, reset times and money amounts as every surface shows
// them, in English (United States) and German (Germany).
#include "UsageCore/UsageFormat.h"
#include "UsageCore/DateFormatterCache.h"

#include <QDateTime>
#include <QLocale>
#include <QTest>
#include <QTimeZone>

#include <unicode/locid.h>

#include <cmath>
#include <limits>

using namespace UsageCore;

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// U+202F narrow no-break space (before AM/PM) and U+00A0 no-break space
// (before a trailing currency sign), as the locale data writes them.
QString text(const char *utf8)
{
    // Underscore and tilde stand in for the two invisible spaces, so expected strings stay
    // readable. Neither character can therefore appear literally in an expected text.
    return QString::fromUtf8(utf8).replace(u'_', QChar(0x202F)).replace(u'~', QChar(0x00A0));
}

// Built in UTC explicitly, so the result does not depend on the zone of the machine.
Timestamp utc(int year, int month, int day, int hour, int minute)
{
    return double(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}

// Makes `name` the default locale of both Qt and ICU, as the application
// sees the user's locale.
void useLocale(const QString &name)
{
    // Both libraries keep their own process-wide default. Setting just one would leave code that
    // asks the other with the previous test's locale.
    QLocale::setDefault(QLocale(name));
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name.toLatin1().constData()), status);
    // In a helper, QVERIFY marks the test as failed but returns only from the helper, so the
    // calling test carries on.
    QVERIFY(U_SUCCESS(status));
}

// value() throws on text that is not a decimal, so a mistyped literal shows up as an error instead
// of a wrong number.
Decimal dec(const char *digits)
{
    return Decimal::fromString(QString::fromLatin1(digits)).value();
}

} // namespace

// Has to stand at global scope, outside the unnamed namespace, and lets ClockStyle serve as a data
// column.
Q_DECLARE_METATYPE(UsageCore::ClockStyle)

class UsageFormatTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function and each data row. The default locale is
    // process-wide, so without the reset a German row would leak into whatever runs next.
    void cleanup() { useLocale(QStringLiteral("en_US")); }

    // Rounds to whole percents with halves going up, but shows 100% only once the value really
    // reaches 100. Negative values show as 0%, while values above 100 are not capped.
    void percent_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("99.4") << 99.4 << "99%";
        // Ordinary rounding would give 100% here; the result is held at 99% so that a window with
        // something left never looks full.
        QTest::newRow("99.5 is never full") << 99.5 << "99%";
        QTest::newRow("99.99 is never full") << 99.99 << "99%";
        QTest::newRow("100") << 100.0 << "100%";
        QTest::newRow("100.4") << 100.4 << "100%";
        QTest::newRow("0.5 rounds up") << 0.5 << "1%";
        QTest::newRow("0.4") << 0.4 << "0%";
        QTest::newRow("42") << 42.0 << "42%";
        QTest::newRow("negative") << -3.0 << "0%";
        QTest::newRow("over full") << 250.0 << "250%";
        QTest::newRow("thousands are not grouped") << 1234.0 << "1234%";
        // NaN and infinity have no percent to show and give an en dash.
        QTest::newRow("not a number") << notANumber << "\u2013";
        QTest::newRow("infinity") << infinity << "\u2013";
        // 9007199254740992 is 2^53, up to which a double represents every whole number exactly.
        QTest::newRow("huge is clamped") << 1e300 << "9007199254740992%";
    }

    void percent()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(UsageFormat::percent(value), expected);
        // Never localized: the same in German.
        useLocale(QStringLiteral("de_DE"));
        QCOMPARE(UsageFormat::percent(value), expected);
    }

    // Shows at most the two largest units, cuts what is left instead of rounding, and drops a
    // second unit of zero. Zero, negative and non-finite input gives "now".
    void countdown_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << "now";
        QTest::newRow("negative") << -5.0 << "now";
        QTest::newRow("infinity") << infinity << "now";
        QTest::newRow("not a number") << notANumber << "now";
        // Less than a minute but more than zero gets its own text, so it is not mistaken for "now"
        // or shown as 0m.
        QTest::newRow("59 s") << 59.0 << "<1m";
        QTest::newRow("60 s") << 60.0 << "1m";
        QTest::newRow("42 min") << 42.0 * 60 << "42m";
        // 3599 seconds are 59 min 59 s. Rounding would give 60 minutes; cutting gives 59m.
        QTest::newRow("59 min 59 s is cut") << 3599.0 << "59m";
        QTest::newRow("1 h") << 3600.0 << "1h";
        QTest::newRow("1 h 1 min") << 3660.0 << "1h 1m";
        QTest::newRow("3 h 5 min") << 3.0 * 3600 + 5 * 60 << "3h 5m";
        QTest::newRow("23 h 59 min") << 86399.0 << "23h 59m";
        QTest::newRow("1 d") << 86400.0 << "1d";
        QTest::newRow("1 d 1 h") << 90000.0 << "1d 1h";
        // 172799 seconds are one second short of two days. With days shown, the 59 minutes are
        // dropped and 1d 23h remains.
        QTest::newRow("1 d 23 h 59 min is cut") << 86400.0 + 86399 << "1d 23h";
        QTest::newRow("2 d 4 h") << 2 * 86400.0 + 4 * 3600 << "2d 4h";
        // The result equals 2^53 minutes in days: 9007199254740992 / 1440 = 6254999482459 with 32
        // minutes left. That is less than an hour, so no second unit follows.
        QTest::newRow("huge is clamped") << 1e300 << "6254999482459d";
    }

    void countdown()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(UsageFormat::countdown(seconds), expected);
    }

    // The text has three forms: the time alone on the same calendar day, weekday and time for a
    // later day less than six days ahead, and the date and time otherwise. The clock style changes
    // the time part but not which form is chosen.
    void resetTime_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<ClockStyle>("style");
        QTest::addColumn<double>("reset");
        QTest::addColumn<QString>("expected");

        const auto sys = ClockStyle::system;
        const auto h12 = ClockStyle::twelveHour;
        const auto h24 = ClockStyle::twentyFourHour;
        // "Now" is Tuesday, 4 March 2025, 10:00 UTC; the process zone is UTC.
        const double later = utc(2025, 3, 4, 15, 30);
        const double earlier = utc(2025, 3, 4, 8, 5);
        const double thursday = utc(2025, 3, 6, 15, 30);
        // Only 14.5 hours ahead, yet on another calendar day, so it needs the weekday. Midnight is
        // also where the two clocks differ most: 12:30 AM against 00:30.
        const double afterMidnight = utc(2025, 3, 5, 0, 30);
        const double nineDays = utc(2025, 3, 13, 15, 30);
        // 518400 seconds are exactly six days. The limit is exclusive: this reset gets a date,
        // while one second less still gets the weekday, with its 9:59:59 cut to 9:59.
        const double sixDays = utc(2025, 3, 4, 10, 0) + 518400;
        const double justUnderSixDays = sixDays - 1;
        // Eleven hours ago, but on an earlier day. Past days get a date, because a bare weekday
        // would read as one still to come.
        const double yesterday = utc(2025, 3, 3, 23, 0);

        const QString en = QStringLiteral("en_US");
        QTest::newRow("en today, system") << en << sys << later << text("3:30_PM");
        QTest::newRow("en today, 12-hour") << en << h12 << later << text("3:30_PM");
        QTest::newRow("en today, 24-hour") << en << h24 << later << text("15:30");
        QTest::newRow("en earlier today") << en << h12 << earlier << text("8:05_AM");
        QTest::newRow("en Thursday, system") << en << sys << thursday << text("Thu 3:30_PM");
        QTest::newRow("en Thursday, 24-hour") << en << h24 << thursday << text("Thu 15:30");
        QTest::newRow("en after midnight, 12-hour") << en << h12 << afterMidnight << text("Wed 12:30_AM");
        QTest::newRow("en after midnight, 24-hour") << en << h24 << afterMidnight << text("Wed 00:30");
        QTest::newRow("en in 9 days, system") << en << sys << nineDays << text("Mar 13, 3:30_PM");
        QTest::newRow("en in 9 days, 24-hour") << en << h24 << nineDays << text("Mar 13, 15:30");
        QTest::newRow("en exactly 6 days ahead") << en << h12 << sixDays << text("Mar 10, 10:00_AM");
        QTest::newRow("en just under 6 days ahead") << en << h12 << justUnderSixDays << text("Mon 9:59_AM");
        QTest::newRow("en yesterday") << en << sys << yesterday << text("Mar 3, 11:00_PM");

        // German defaults to a 24-hour clock, so the system style matches the 24-hour rows. An
        // explicit 12-hour style still overrides the locale and brings AM or PM.
        const QString de = QStringLiteral("de_DE");
        QTest::newRow("de today, system") << de << sys << later << text("15:30");
        QTest::newRow("de today, 12-hour") << de << h12 << later << text("3:30_PM");
        QTest::newRow("de today, 24-hour") << de << h24 << later << text("15:30");
        QTest::newRow("de earlier today, system") << de << sys << earlier << text("08:05");
        QTest::newRow("de Thursday, system") << de << sys << thursday << text("Do. 15:30");
        QTest::newRow("de Thursday, 12-hour") << de << h12 << thursday << text("Do. 3:30_PM");
        QTest::newRow("de after midnight, 24-hour") << de << h24 << afterMidnight << text("Mi. 00:30");
        QTest::newRow("de in 9 days, system") << de << sys << nineDays << text("13. März, 15:30");
        QTest::newRow("de in 9 days, 12-hour") << de << h12 << nineDays << text("13. März, 3:30_PM");
        QTest::newRow("de exactly 6 days ahead") << de << h24 << sixDays << text("10. März, 10:00");
        QTest::newRow("de yesterday") << de << h24 << yesterday << text("3. März, 23:00");
    }

    void resetTime()
    {
        QFETCH(QString, locale);
        QFETCH(ClockStyle, style);
        QFETCH(double, reset);
        QFETCH(QString, expected);
        useLocale(locale);
        // Must stay the same instant that the rows were worked out for; moving it changes which
        // days count as today or as near.
        const double now = utc(2025, 3, 4, 10, 0);
        // Takes the zone and locale from the process defaults, so it depends on useLocale above
        // and on the process running in UTC.
        QCOMPARE(UsageFormat::resetTime(reset, now, style), expected);
        // The same with the zone and locale passed explicitly.
        QCOMPARE(UsageFormat::resetTime(reset, now, style, QTimeZone("UTC"), QLocale(locale)), expected);
    }

    void resetTimeJudgesTheDayInTheGivenZone()
    {
        // 23:30 UTC on Tuesday is 00:30 on Wednesday in Berlin.
        const double now = utc(2025, 3, 4, 22, 30);
        const double reset = utc(2025, 3, 4, 23, 30);
        const QTimeZone berlin("Europe/Berlin");
        QCOMPARE(UsageFormat::resetTime(reset, now, ClockStyle::twentyFourHour, QTimeZone("UTC"), QLocale("de_DE")),
                 text("23:30"));
        // In Berlin it is already 23:30, one hour ahead of UTC in winter, and the reset falls on
        // the next day. The same two instants that share a day in UTC therefore need a weekday
        // here.
        QCOMPARE(UsageFormat::resetTime(reset, now, ClockStyle::twentyFourHour, berlin, QLocale("de_DE")),
                 text("Mi. 00:30"));
        QCOMPARE(UsageFormat::resetTime(reset, now, ClockStyle::twelveHour, berlin, QLocale("en_US")),
                 text("Wed 12:30_AM"));
    }

    // Views redraw reset times all the time: one formatter per locale,
    // pattern and zone serves them all, summer and winter time alike.
    void resetTimesShareOneFormatterPerLocalePatternAndZone()
    {
        // The cache is shared by the whole process, so formatters left by earlier tests would
        // spoil the counts below.
        DateFormatterCache::clear();
        const QTimeZone berlin("Europe/Berlin");
        const QLocale german("de_DE");
        // The 50 days run from 1 January to 19 February, all in winter time. One hour past
        // midnight UTC is therefore 02:00 in Berlin, and both instants fall on the same local day.
        for (int day = 0; day < 50; ++day) {
            const double now = utc(2025, 1, 1, 0, 0) + day * 86400.0;
            QCOMPARE(UsageFormat::resetTime(now + 3600, now, ClockStyle::twentyFourHour, berlin, german),
                     text("02:00"));
        }
        QCOMPARE(DateFormatterCache::size(), 1);
        // Summer time through the same formatter.
        const double july = utc(2025, 7, 1, 0, 0);
        // In July Berlin is two hours ahead, so 01:00 UTC reads 03:00. The formatter must hold the
        // zone's rules, not a fixed offset, for one entry to serve both seasons.
        QCOMPARE(UsageFormat::resetTime(july + 3600, july, ClockStyle::twentyFourHour, berlin, german), text("03:00"));
        QCOMPARE(DateFormatterCache::size(), 1);
        // Another zone, another locale: one more each.
        QCOMPARE(UsageFormat::resetTime(july + 3600, july, ClockStyle::twentyFourHour, QTimeZone("UTC"), german),
                 text("01:00"));
        QCOMPARE(DateFormatterCache::size(), 2);
        QCOMPARE(UsageFormat::resetTime(july + 3600, july, ClockStyle::twentyFourHour, berlin, QLocale("en_GB")),
                 text("03:00"));
        // British English gives the same text as German here but still gets its own entry, since
        // the locale is part of what tells formatters apart.
        QCOMPARE(DateFormatterCache::size(), 3);
    }

    // Non-finite input gives an en dash, whether it is the reset or the current time. Finite times
    // far outside any calendar, or an invalid zone, need only give some text, so the exact wording
    // is left open.
    void resetTimeNeverFails()
    {
        QCOMPARE(UsageFormat::resetTime(notANumber, 0, ClockStyle::system), QStringLiteral("\u2013"));
        QCOMPARE(UsageFormat::resetTime(0, infinity, ClockStyle::system), QStringLiteral("\u2013"));
        QVERIFY(!UsageFormat::resetTime(1e300, 0, ClockStyle::system).isEmpty());
        QVERIFY(!UsageFormat::resetTime(-1e300, 0, ClockStyle::twentyFourHour).isEmpty());
        QVERIFY(!UsageFormat::resetTime(0, 0, ClockStyle::system, QTimeZone(), QLocale::c()).isEmpty());
    }

    // The full form has two decimals for currencies and at most two for credits. The compact form
    // keeps two decimals below 100, shows whole units from 100, and from 1000 divides by 1000 and
    // adds K with at most one decimal.
    void money_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("expectedCompact");

        const QString en = QStringLiteral("en_US");
        QTest::newRow("en USD 12.3") << en << "12.3" << "USD" << text("$12.30") << text("$12.30");
        QTest::newRow("en USD 12.34") << en << "12.34" << "USD" << text("$12.34") << text("$12.34");
        // The compact form is chosen by the amount before rounding. 99.999 is below 100, so it
        // keeps its decimals and shows $100.00 rather than $100.
        QTest::newRow("en USD 99.999") << en << "99.999" << "USD" << text("$100.00") << text("$100.00");
        QTest::newRow("en USD 123") << en << "123" << "USD" << text("$123.00") << text("$123");
        // Still below 1000 before rounding, so it is rounded to whole units, $1,000, and does not
        // become $1K as the next row does.
        QTest::newRow("en USD 999.5") << en << "999.5" << "USD" << text("$999.50") << text("$1,000");
        QTest::newRow("en USD 1000") << en << "1000" << "USD" << text("$1,000.00") << text("$1K");
        QTest::newRow("en USD 1234") << en << "1234" << "USD" << text("$1,234.00") << text("$1.2K");
        QTest::newRow("en USD 1500") << en << "1500" << "USD" << text("$1,500.00") << text("$1.5K");
        QTest::newRow("en USD 12000") << en << "12000" << "USD" << text("$12,000.00") << text("$12K");
        // The size is judged without the sign, so -1500 is shortened just like 1500.
        QTest::newRow("en USD -1500") << en << "-1500" << "USD" << text("-$1,500.00") << text("-$1.5K");
        QTest::newRow("en USD -150") << en << "-150" << "USD" << text("-$150.00") << text("-$150");
        QTest::newRow("en USD 0") << en << "0" << "USD" << text("$0.00") << text("$0.00");
        QTest::newRow("en EUR 12.3") << en << "12.3" << "EUR" << text("€12.30") << text("€12.30");
        QTest::newRow("en EUR 1500") << en << "1500" << "EUR" << text("€1,500.00") << text("€1.5K");
        // Credits use a suffix instead of a currency sign. The compact form rounds to whole
        // credits, with the half in 1234.5 going up to 1,235.
        QTest::newRow("en credits 1234.5") << en << "1234.5" << "credits" << text("1,234.5 credits") << text("1,235cr");
        QTest::newRow("en credits 1234.567") << en << "1234.567" << "credits" << text("1,234.57 credits") << text("1,235cr");
        QTest::newRow("en credits 3") << en << "3" << "credits" << text("3 credits") << text("3cr");
        QTest::newRow("en credits never get K") << en << "250000" << "credits" << text("250,000 credits") << text("250,000cr");
        // The match for credits is case-sensitive. Any other spelling is treated as a currency
        // code, with two decimals and the code after the amount.
        QTest::newRow("en Credits is a code, not credits") << en << "12" << "Credits" << text("12.00 Credits") << text("12.00 Credits");
        // K is added after the finished currency text, so with a trailing code or sign it lands
        // behind that. The German rows show the same with "$K" and "€K".
        QTest::newRow("en CREDITS is a code") << en << "1500" << "CREDITS" << text("1,500.00 CREDITS") << text("1.5 CREDITSK");

        const QString de = QStringLiteral("de_DE");
        QTest::newRow("de USD 12.3") << de << "12.3" << "USD" << text("12,30~$") << text("12,30~$");
        QTest::newRow("de USD 1234") << de << "1234" << "USD" << text("1.234,00~$") << text("1,2~$K");
        QTest::newRow("de EUR 12.34") << de << "12.34" << "EUR" << text("12,34~€") << text("12,34~€");
        QTest::newRow("de EUR 123") << de << "123" << "EUR" << text("123,00~€") << text("123~€");
        QTest::newRow("de EUR 999.5") << de << "999.5" << "EUR" << text("999,50~€") << text("1.000~€");
        QTest::newRow("de EUR 1500") << de << "1500" << "EUR" << text("1.500,00~€") << text("1,5~€K");
        QTest::newRow("de EUR -1500") << de << "-1500" << "EUR" << text("-1.500,00~€") << text("-1,5~€K");
        QTest::newRow("de credits 1234.5") << de << "1234.5" << "credits" << text("1.234,5 credits") << text("1.235cr");
    }

    void money()
    {
        QFETCH(QString, locale);
        QFETCH(QString, amount);
        QFETCH(QString, currency);
        QFETCH(QString, expected);
        QFETCH(QString, expectedCompact);
        useLocale(locale);
        const Decimal value = dec(amount.toLatin1().constData());
        QCOMPARE(UsageFormat::money(value, currency), expected);
        QCOMPARE(UsageFormat::compactMoney(value, currency), expectedCompact);
        // Repeats both forms with the locale passed in, which must agree with the results taken
        // from the default locale.
        QCOMPARE(UsageFormat::money(value, currency, QLocale(locale)), expected);
        QCOMPARE(UsageFormat::compactMoney(value, currency, QLocale(locale)), expectedCompact);
    }

    void clockStyles()
    {
        // The extra parentheses keep the commas of the list from splitting the macro's arguments.
        // Passing this check also means at(i) below stays within the list.
        QCOMPARE(allClockStyles(),
                 (QList<ClockStyle>{ClockStyle::system, ClockStyle::twelveHour, ClockStyle::twentyFourHour}));
        const QStringList raws{"system", "twelveHour", "twentyFourHour"};
        const QStringList names{"System Setting", "12-Hour", "24-Hour"};
        for (int i = 0; i < 3; ++i) {
            const ClockStyle style = allClockStyles().at(i);
            QCOMPARE(rawValue(style), raws.at(i));
            // The raw value has to lead back to the same style; the display name is separate text
            // and is not parsed.
            QCOMPARE(clockStyleFromRawValue(raws.at(i)), std::optional(style));
            QCOMPARE(displayName(style), names.at(i));
        }
        // Parsing is exact: different case, abbreviations and empty text give nullopt rather than
        // a default style, so the caller decides what to fall back to.
        QCOMPARE(clockStyleFromRawValue(u"System"), std::nullopt);
        QCOMPARE(clockStyleFromRawValue(u"12h"), std::nullopt);
        QCOMPARE(clockStyleFromRawValue(u""), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(UsageFormatTest)
#include "tst_UsageFormat.moc"
