// The rule deciding whether a limit window started over between two readings.
#include "UsageEngine/WindowReset.h"

#include <QTest>

#include <cmath>
#include <limits>

using UsageCore::Timestamp;
using namespace UsageEngine;

// Lets the data columns and QFETCH below carry a reset time that may be absent.
Q_DECLARE_METATYPE(std::optional<double>)

class WindowResetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the earlier reading, the later one and `at`, the time the later one was
    // taken. Rows sit on both sides of each limit, so a change from "at least" to "more than"
    // would be caught.
    void happened_data()
    {
        QTest::addColumn<double>("previousPercent");
        QTest::addColumn<std::optional<double>>("previousResetsAt");
        QTest::addColumn<double>("percent");
        QTest::addColumn<std::optional<double>>("resetsAt");
        QTest::addColumn<double>("at");
        QTest::addColumn<bool>("expected");

        const std::optional<double> none;
        const double t0 = 1741000000;
        const double hour = 3600;

        // Without reset times only the size of the fall decides.
        QTest::newRow("no times, fall of 30") << 40.0 << none << 10.0 << none << t0 << true;
        // 40 to 16 is a fall of 24 and too small; the next row falls by exactly 25, which already
        // counts.
        QTest::newRow("no times, fall of 24") << 40.0 << none << 16.0 << none << t0 << false;
        QTest::newRow("no times, fall of exactly 25") << 50.0 << none << 25.0 << none << t0 << true;
        QTest::newRow("no times, rise") << 10.0 << none << 60.0 << none << t0 << false;
        // One missing time is treated like two: the times cannot be compared, so the fall of 30
        // decides.
        QTest::newRow("previous time only, fall of 30") << 40.0 << std::optional(t0) << 10.0 << none << t0 << true;
        QTest::newRow("current time only, fall of 10") << 40.0 << none << 30.0 << std::optional(t0) << t0 << false;

        // Reset times within a minute of each other are the same window.
        QTest::newRow("30 s apart, 60 to 50") << 60.0 << std::optional(t0) << 50.0 << std::optional(t0 + 30) << t0 << false;
        // A gap of exactly 60 s is still the same window, even though the reading was taken after
        // the old reset time.
        QTest::newRow("exactly 60 s apart, no fall") << 50.0 << std::optional(t0) << 50.0 << std::optional(t0 + 60) << t0 + 120 << false;
        QTest::newRow("same time, 80 to 60") << 80.0 << std::optional(t0) << 60.0 << std::optional(t0) << t0 << false;
        // A shared reset time does not rule out a restart: 80 to 55 is a fall of 25 and counts.
        QTest::newRow("same time, 80 to 55") << 80.0 << std::optional(t0) << 55.0 << std::optional(t0) << t0 << true;

        // A later reset time decides by itself.
        QTest::newRow("2 h later, same percent, read after old reset")
            << 50.0 << std::optional(t0) << 50.0 << std::optional(t0 + 2 * hour) << t0 << true;
        // With an unchanged percent, the old reset time must have been reached: reading at t0
        // counts, one second earlier does not.
        QTest::newRow("2 h later, same percent, read before old reset")
            << 50.0 << std::optional(t0) << 50.0 << std::optional(t0 + 2 * hour) << t0 - 1 << false;
        // Before the old reset time, a fall of any size is enough once the new time is more than
        // 60 s later; here it is one point.
        QTest::newRow("61 s later, small fall") << 50.0 << std::optional(t0) << 49.0 << std::optional(t0 + 61) << t0 - 100 << true;
        // The percent goes from 80 to 90 and the old reset is still 100 s away, so the later time
        // alone is not enough.
        QTest::newRow("later time with a big fall is not fall-tested")
            << 80.0 << std::optional(t0) << 90.0 << std::optional(t0 + hour) << t0 - 100 << false;

        // An earlier new reset time falls back to the 25-point test.
        QTest::newRow("earlier time, fall of 10") << 60.0 << std::optional(t0) << 50.0 << std::optional(t0 - 2 * hour) << t0 << false;
        QTest::newRow("earlier time, fall of 30") << 60.0 << std::optional(t0) << 30.0 << std::optional(t0 - 2 * hour) << t0 << true;
    }

    void happened()
    {
        QFETCH(double, previousPercent);
        QFETCH(std::optional<double>, previousResetsAt);
        QFETCH(double, percent);
        QFETCH(std::optional<double>, resetsAt);
        QFETCH(double, at);
        QFETCH(bool, expected);
        QCOMPARE(WindowReset::happened(previousPercent, previousResetsAt, percent, resetsAt, at), expected);
    }

    // Every ordered comparison with NaN is false, so the rule must ask whether the fall is at
    // least 25. Asking whether it is not below 25 would turn a missing number into a restart.
    void notANumberNeverCountsAsAFall()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(!WindowReset::happened(nan, std::nullopt, 10, std::nullopt, 0));
        QVERIFY(!WindowReset::happened(80, std::nullopt, nan, std::nullopt, 0));
    }
};

// The rule is plain arithmetic on its arguments, so no GUI is needed.
QTEST_GUILESS_MAIN(WindowResetTest)
#include "tst_WindowReset.moc"
