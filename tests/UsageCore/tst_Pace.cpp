// Pace of a usage window and usage levels.
#include "UsageCore/Pace.h"
#include "UsageCore/UsageLevel.h"

#include <QTest>

#include <limits>

using namespace UsageCore;

// Needed so that these types can be stored in test table columns and fetched again.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(Pace::Status)
Q_DECLARE_METATYPE(UsageLevel)

namespace {

// Stands in for the current time in the calls to Pace::evaluate, so results do not depend on the
// clock.
constexpr Timestamp t0 = 1741000000;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A window of length d whose start lies `elapsed` seconds before t0.
UsageWindow windowAt(double used, double elapsed, double d = UsageWindow::fiveHours)
{
    // The second field is the reset time, one length after the start. With 3600 s elapsed of
    // 18000, the window resets at t0 + 14400.
    return UsageWindow{used, t0 - elapsed + d, d};
}

} // namespace

class PaceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Pace needs both a reset time and a positive length; without them evaluate returns nothing
    // instead of a partial result.
    void noPace_data()
    {
        QTest::addColumn<UsageWindow>("window");
        QTest::newRow("no reset time") << UsageWindow{30, std::nullopt, UsageWindow::fiveHours};
        QTest::newRow("no length") << UsageWindow{30, t0 + 100, std::nullopt};
        QTest::newRow("zero length") << UsageWindow{30, t0 + 100, 0.0};
        QTest::newRow("negative length") << UsageWindow{30, t0 + 100, -5.0};
        // NaN fails every ordered comparison, so a test for length <= 0 alone would let it
        // through.
        QTest::newRow("NaN length") << UsageWindow{30, t0 + 100, notANumber};
    }

    void noPace()
    {
        QFETCH(UsageWindow, window);
        QCOMPARE(Pace::evaluate(window, t0, 0.1), std::nullopt);
    }

    // Each row gives a window and a tolerance, followed by the five values expected from evaluate
    // at t0.
    void evaluate_data()
    {
        QTest::addColumn<UsageWindow>("window");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<double>("elapsedFraction");
        QTest::addColumn<double>("usedFraction");
        QTest::addColumn<std::optional<double>>("projection");
        QTest::addColumn<Pace::Status>("status");
        QTest::addColumn<std::optional<double>>("timeToLimit");

        using S = Pace::Status;
        const std::optional<double> none;
        // Elapsed is 3600 / 18000 = 0.2 and used is 0.3, a ratio of 1.5 and so over. The
        // projection is 30 / 0.2 = 150 %. The limit comes at 3600 * 100 / 30 = 12000 s into the
        // window, which is 8400 s from now.
        QTest::newRow("an hour in at 30 %") << windowAt(30, 3600) << 0.1 << 0.2 << 0.3
                                            << std::optional<double>(150) << S::over << std::optional<double>(8400);
        // Usage matches elapsed time, so the projection is exactly 100 % and there is no time to
        // the limit.
        QTest::newRow("an hour in at 20 %") << windowAt(20, 3600) << 0.1 << 0.2 << 0.2
                                            << std::optional<double>(100) << S::onTrack << none;
        // Ratio exactly 1.1 and 0.9 (elapsed 0.5, used 0.55 / 0.45): inside the band.
        QTest::newRow("ratio 1.1") << windowAt(55, 9000) << 0.1 << 0.5 << 0.55 << std::optional<double>(110)
                                   << S::onTrack << std::optional<double>(9000 * 100 / 55.0 - 9000);
        QTest::newRow("ratio 0.9") << windowAt(45, 9000) << 0.1 << 0.5 << 0.45 << std::optional<double>(90)
                                   << S::onTrack << none;
        // The ratio is 0.4499 / 0.5 = 0.8998, just outside the band.
        QTest::newRow("ratio just below 0.9") << windowAt(44.99, 9000) << 0.1 << 0.5 << 0.4499
                                              << std::optional<double>(89.98) << S::under << none;
        QTest::newRow("ratio just above 1.1") << windowAt(55.01, 9000) << 0.1 << 0.5 << 0.5501
                                              << std::optional<double>(110.02) << S::over
                                              << std::optional<double>(9000 * 100 / 55.01 - 9000);
        // Elapsed exactly 0.05 (900 s of 18000) has a projection; just below has none.
        QTest::newRow("elapsed 0.05") << windowAt(5, 900) << 0.1 << 0.05 << 0.05 << std::optional<double>(100)
                                      << S::onTrack << none;
        // 899 s is a fraction of about 0.0499. The projection is withheld this early, but the
        // status is still judged, here from a ratio close to 1.
        QTest::newRow("elapsed below 0.05") << windowAt(5, 899) << 0.1 << 899 / 18000.0 << 0.05 << none
                                            << S::onTrack << none;
        // The very start of the window.
        QTest::newRow("start, 10 % used") << windowAt(10, 100) << 0.1 << 100 / 18000.0 << 0.1 << none
                                          << S::onTrack << none;
        QTest::newRow("start, 11 % used") << windowAt(11, 100) << 0.1 << 100 / 18000.0 << 0.11 << none << S::over
                                          << none;
        // With nothing used the ratio would be 0, but this early that does not count as under.
        QTest::newRow("start, nothing used") << windowAt(0, 100) << 0.1 << 100 / 18000.0 << 0.0 << none
                                             << S::onTrack << none;
        // From a fraction of 0.01 on the ratio decides, so zero usage now does count as under.
        QTest::newRow("elapsed 0.01 trusts the ratio") << windowAt(0, 180) << 0.1 << 0.01 << 0.0 << none
                                                       << S::under << none;
        // Now before the window's start.
        QTest::newRow("before start") << UsageWindow{5, t0 + 20000, 18000.0} << 0.1 << 0.0 << 0.05 << none
                                      << S::onTrack << none;
        QTest::newRow("before start, over") << UsageWindow{50, t0 + 20000, 18000.0} << 0.1 << 0.0 << 0.5 << none
                                            << S::over << none;
        // Now after the reset.
        QTest::newRow("after reset") << UsageWindow{60, t0 - 10, 18000.0} << 0.1 << 1.0 << 0.6
                                     << std::optional<double>(60) << S::under << none;
        // The used fraction is capped at 1, but the projection works from the raw percentage: 120
        // / 0.5 = 240. The limit is already behind, so no time to it is given.
        QTest::newRow("over 100 % half way") << windowAt(120, 9000) << 0.1 << 0.5 << 1.0
                                             << std::optional<double>(240) << S::over << none;
        // The projection is 500 %, but at exactly 100 % the limit has been reached and there is no
        // time left to report.
        QTest::newRow("exactly 100 %") << windowAt(100, 3600) << 0.1 << 0.2 << 1.0 << std::optional<double>(500)
                                       << S::over << none;
        // The used fraction is held at 0 from below as well, while the projection keeps the sign:
        // -5 / 0.5 = -10.
        QTest::newRow("negative percent") << windowAt(-5, 9000) << 0.1 << 0.5 << 0.0 << std::optional<double>(-10)
                                          << S::under << none;
        // A wide tolerance changes the verdict, not the time to the limit.
        QTest::newRow("wide tolerance") << windowAt(55, 9000, 18000) << 0.5 << 0.5 << 0.55
                                           << std::optional<double>(110) << S::onTrack
                                           << std::optional<double>(9000 * 100 / 55.0 - 9000);
        // At this rate the limit comes in 9000 s, exactly when the window resets. It has to come
        // before the reset to be reported.
        QTest::newRow("limit falls at the reset") << windowAt(50.0, 9000) << 0.1 << 0.5 << 0.5
                                                  << std::optional<double>(100) << S::onTrack << none;
        // The band shrinks to a ratio of exactly 1, so 0.255 / 0.25 = 1.02 is already over.
        QTest::newRow("zero tolerance") << windowAt(25.5, 4500) << 0.0 << 0.25 << 0.255
                                        << std::optional<double>(102) << S::over
                                        << std::optional<double>(4500 * 100 / 25.5 - 4500);
    }

    void evaluate()
    {
        QFETCH(UsageWindow, window);
        QFETCH(double, tolerance);
        QFETCH(double, elapsedFraction);
        QFETCH(double, usedFraction);
        QFETCH(std::optional<double>, projection);
        QFETCH(Pace::Status, status);
        QFETCH(std::optional<double>, timeToLimit);
        const std::optional<Pace> pace = Pace::evaluate(window, t0, tolerance);
        // Stops the row here if there is no pace, because the lines below dereference it.
        QVERIFY(pace);
        QCOMPARE(pace->elapsedFraction, elapsedFraction);
        QCOMPARE(pace->usedFraction, usedFraction);
        // Optionals are compared exactly, unlike the bare doubles above, which may differ
        // slightly. A rounded decimal as the expected time to the limit would therefore fail.
        QCOMPARE(pace->projectedPercentAtReset, projection);
        QCOMPARE(pace->status, status);
        QCOMPARE(pace->timeToLimit, timeToLimit);
    }

    void limitOnlyBeforeReset()
    {
        // At 60 % after 0.55 of the window the limit comes e·100/60 − e = 6600 s
        // from now, while 8100 s are left.
        QCOMPARE(Pace::evaluate(windowAt(60, 9900), t0, 0.1)->timeToLimit, std::optional<double>(6600));
        // Almost at the limit half way: a few seconds to go.
        const auto pace = Pace::evaluate(windowAt(99.9, 9000), t0, 0.1);
        // The exact value is 9000 * 100 / 99.9 - 9000, about 9.009 s. Both optionals are checked
        // before the value is read.
        QVERIFY(pace && pace->timeToLimit);
        QVERIFY(*pace->timeToLimit > 9 && *pace->timeToLimit < 9.1);
        // Late in the window at a projection just over 100: the limit still
        // falls before the reset (a projection over 100 implies it).
        const auto late = Pace::evaluate(windowAt(95, 17000), t0, 0.1);
        // The projection is about 100.6 %. The limit comes in 17000 * 100 / 95 - 17000, about 895
        // s, within the 1000 s left.
        QVERIFY(late && late->timeToLimit);
        QVERIFY(*late->timeToLimit < 1000);
    }

    void statusRawValues()
    {
        QCOMPARE(Pace::rawValue(Pace::Status::under), QStringLiteral("under"));
        QCOMPARE(Pace::rawValue(Pace::Status::onTrack), QStringLiteral("onTrack"));
        QCOMPARE(Pace::rawValue(Pace::Status::over), QStringLiteral("over"));
        QCOMPARE(Pace::statusFromRawValue(u"onTrack"), std::optional<Pace::Status>(Pace::Status::onTrack));
        // Lookup is case-sensitive, and unknown or empty text gives no status instead of a
        // default.
        QCOMPARE(Pace::statusFromRawValue(u"ontrack"), std::nullopt);
        QCOMPARE(Pace::statusFromRawValue(u""), std::nullopt);
    }

    // Each threshold belongs to the level above it: 50, 75 and 90 start moderate, high and
    // critical. There is no bound at either end, so negative values are low and 250 is critical.
    void usageLevel_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<UsageLevel>("level");
        QTest::newRow("49.9") << 49.9 << UsageLevel(UsageLevel::low);
        QTest::newRow("50") << 50.0 << UsageLevel(UsageLevel::moderate);
        QTest::newRow("74.9") << 74.9 << UsageLevel(UsageLevel::moderate);
        QTest::newRow("75") << 75.0 << UsageLevel(UsageLevel::high);
        QTest::newRow("89.9") << 89.9 << UsageLevel(UsageLevel::high);
        QTest::newRow("90") << 90.0 << UsageLevel(UsageLevel::critical);
        QTest::newRow("over 100") << 250.0 << UsageLevel(UsageLevel::critical);
        QTest::newRow("negative") << -3.0 << UsageLevel(UsageLevel::low);
        QTest::newRow("zero") << 0.0 << UsageLevel(UsageLevel::low);
        // NaN is not less than any threshold, and it must end up at the highest level, not pass
        // for low usage.
        QTest::newRow("not a number") << notANumber << UsageLevel(UsageLevel::critical);
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << UsageLevel(UsageLevel::low);
    }

    void usageLevel()
    {
        QFETCH(double, percent);
        QFETCH(UsageLevel, level);
        QCOMPARE(UsageLevel::forUsedPercent(percent), level);
    }

    void usageLevelOrderAndRawValues()
    {
        // The list runs from lowest to highest. The loop relies on that order when it compares
        // each level with the one before it.
        const QList<UsageLevel> all = UsageLevel::allCases();
        QCOMPARE(all.size(), 4);
        QStringList raws;
        for (qsizetype i = 0; i < all.size(); ++i) {
            raws << all[i].rawValue();
            // Each raw value must lead back to the level it came from.
            QCOMPARE(UsageLevel::fromRawValue(all[i].rawValue()), std::optional<UsageLevel>(all[i]));
            if (i > 0) {
                QVERIFY(all[i - 1] < all[i]);
                QVERIFY(all[i] > all[i - 1]);
                QVERIFY(all[i] >= all[i - 1]);
                QVERIFY(!(all[i] <= all[i - 1]));
            }
        }
        // The names are spelled out because the round trip above would still pass if a level were
        // renamed.
        QCOMPARE(raws, QStringList({"low", "moderate", "high", "critical"}));
        QVERIFY(UsageLevel(UsageLevel::critical) >= UsageLevel::high);
        QCOMPARE(UsageLevel::fromRawValue(u"Low"), std::nullopt);
    }
};

// These tests need no GUI, so they can run without a display.
QTEST_GUILESS_MAIN(PaceTest)
#include "tst_Pace.moc"
