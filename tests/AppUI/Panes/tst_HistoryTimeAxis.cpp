// The History chart's time axis, worked out without a screen: the chosen
// range ending now, marks at whole hours or whole days, evenly spaced, and
// their labels in the locale's date format and the application's clock.
#include "AppUI/Panes/HistoryTimeAxis.h"
#include "UsageCore/Iso8601.h"

#include <QTest>

using AppUI::HistoryRange;
using AppUI::HistoryTimeAxis;
using UsageCore::ClockStyle;

namespace {

UsageCore::Timestamp at(const char *iso)
{
    return *UsageCore::Iso8601::parse(QString::fromLatin1(iso));
}

QStringList labels(const HistoryTimeAxis &axis)
{
    QStringList result;
    for (const HistoryTimeAxis::Tick &tick : axis.ticks)
        result.append(tick.label);
    return result;
}

// The distances between neighbouring marks, in seconds.
QList<double> gaps(const HistoryTimeAxis &axis)
{
    QList<double> result;
    for (qsizetype i = 1; i < axis.ticks.size(); ++i)
        result.append(axis.ticks[i].at - axis.ticks[i - 1].at);
    return result;
}

} // namespace

class TestHistoryTimeAxis : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void marks_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("clock");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<double>("gap");

        // Now is Thursday, 17 December 2026, 16:20 UTC. The locale data puts
        // a narrow no-break space before AM and PM.
        QTest::newRow("7 days: every midnight")
            << int(HistoryRange::week) << int(ClockStyle::system) << "en_US"
            << QStringList{"Dec 11", "Dec 12", "Dec 13", "Dec 14", "Dec 15", "Dec 16", "Dec 17"} << 86400.0;
        QTest::newRow("7 days in German")
            << int(HistoryRange::week) << int(ClockStyle::system) << "de_DE"
            << QStringList{"11. Dez.", "12. Dez.", "13. Dez.", "14. Dez.", "15. Dez.", "16. Dez.", "17. Dez."}
            << 86400.0;
        QTest::newRow("24 hours, 12-hour system clock")
            << int(HistoryRange::day) << int(ClockStyle::system) << "en_US"
            << QStringList{"8\u202FPM", "Dec 17", "4\u202FAM", "8\u202FAM", "12\u202FPM", "4\u202FPM"} << 14400.0;
        QTest::newRow("24 hours, 12-hour clock chosen in German")
            << int(HistoryRange::day) << int(ClockStyle::twelveHour) << "de_DE"
            << QStringList{"8\u202FPM", "17. Dez.", "4\u202FAM", "8\u202FAM", "12\u202FPM", "4\u202FPM"} << 14400.0;
        QTest::newRow("24 hours, 24-hour clock chosen")
            << int(HistoryRange::day) << int(ClockStyle::twentyFourHour) << "en_US"
            << QStringList{"20:00", "Dec 17", "04:00", "08:00", "12:00", "16:00"} << 14400.0;
        QTest::newRow("24 hours, German system clock")
            << int(HistoryRange::day) << int(ClockStyle::system) << "de_DE"
            << QStringList{"20 Uhr", "17. Dez.", "04 Uhr", "08 Uhr", "12 Uhr", "16 Uhr"} << 14400.0;
        QTest::newRow("30 days: every fifth day")
            << int(HistoryRange::month) << int(ClockStyle::system) << "en_US"
            << QStringList{"Nov 20", "Nov 25", "Nov 30", "Dec 5", "Dec 10", "Dec 15"} << 5 * 86400.0;
        QTest::newRow("90 days: every fifteenth day")
            << int(HistoryRange::quarter) << int(ClockStyle::system) << "en_US"
            << QStringList{"Sep 21", "Oct 6", "Oct 21", "Nov 5", "Nov 20", "Dec 5"} << 15 * 86400.0;
    }
    void marks()
    {
        QFETCH(int, range);
        QFETCH(int, clock);
        QFETCH(QString, locale);
        QFETCH(QStringList, expected);
        QFETCH(double, gap);
        const double now = at("2026-12-17T16:20:00Z");
        const HistoryTimeAxis axis = HistoryTimeAxis::make(HistoryRange(range), now, ClockStyle(clock),
                                                           QTimeZone::utc(), QLocale(locale));
        // The whole range, ending now, whatever the samples are.
        QCOMPARE(axis.end, now);
        QCOMPARE(axis.start, now - AppUI::HistoryRanges::length(HistoryRange(range)));
        QCOMPARE(labels(axis), expected);
        for (double g : gaps(axis))
            QCOMPARE(g, gap);
        for (const HistoryTimeAxis::Tick &tick : axis.ticks) {
            QVERIFY(tick.at > axis.start && tick.at <= axis.end);
            // Whole hours.
            QCOMPARE(std::fmod(tick.at, 3600.0), 0.0);
        }
    }

    // Marks stay on local midnights when the clocks change: the days are
    // whole days of the calendar, not 86,400-second steps.
    void daysFollowTheLocalCalendarAcrossAClockChange()
    {
        const QTimeZone newYork("America/New_York");
        QVERIFY(newYork.isValid());
        // Summer time ended on Sunday, 1 November 2026.
        const double now = at("2026-11-04T15:00:00Z");
        const HistoryTimeAxis axis = HistoryTimeAxis::make(HistoryRange::week, now, ClockStyle::system, newYork,
                                                           QLocale(QStringLiteral("en_US")));
        QCOMPARE(labels(axis), (QStringList{"Oct 29", "Oct 30", "Oct 31", "Nov 1", "Nov 2", "Nov 3", "Nov 4"}));
        for (const HistoryTimeAxis::Tick &tick : axis.ticks)
            QCOMPARE(QDateTime::fromSecsSinceEpoch(qint64(tick.at), newYork).time(), QTime(0, 0));
        QCOMPARE(gaps(axis).at(3), 90000.0);
    }

    // A narrow chart asks for fewer marks: the next wider step is taken.
    void fewerMarksTakeAWiderStep()
    {
        const double now = at("2026-12-17T16:20:00Z");
        const HistoryTimeAxis axis = HistoryTimeAxis::make(HistoryRange::week, now, ClockStyle::system,
                                                           QTimeZone::utc(), QLocale(QStringLiteral("en_US")), 4);
        QVERIFY(axis.ticks.size() <= 4);
        QCOMPARE(axis.step, 2);
        for (double g : gaps(axis))
            QCOMPARE(g, 2 * 86400.0);
        const HistoryTimeAxis day = HistoryTimeAxis::make(HistoryRange::day, now, ClockStyle::system,
                                                          QTimeZone::utc(), QLocale(QStringLiteral("en_US")), 4);
        QCOMPARE(labels(day), (QStringList{"6\u202FPM", "Dec 17", "6\u202FAM", "12\u202FPM"}));
    }

    // On the hour itself the mark at the end is now, and the one a range
    // earlier is not repeated at the start.
    void nowOnAMark()
    {
        const double now = at("2026-12-17T00:00:00Z");
        const HistoryTimeAxis axis = HistoryTimeAxis::make(HistoryRange::week, now, ClockStyle::system,
                                                           QTimeZone::utc(), QLocale(QStringLiteral("en_US")));
        QCOMPARE(axis.ticks.size(), 7);
        QCOMPARE(axis.ticks.first().label, QStringLiteral("Dec 11"));
        QCOMPARE(axis.ticks.last().at, now);
    }
};

QTEST_GUILESS_MAIN(TestHistoryTimeAxis)
#include "tst_HistoryTimeAxis.moc"
