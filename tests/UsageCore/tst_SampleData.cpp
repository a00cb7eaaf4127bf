// Sample usage data: fixed example snapshots built relative to a time.
#include "TestEnvironment.h"
#include "UsageCore/Json.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/SampleData.h"

#include <QJsonArray>
#include <QTest>

using namespace UsageCore;

namespace {

constexpr Timestamp t0 = 1741000000; // 2025-03-03T11:06:40Z

// Reduces a snapshot to its metric ids in display order, so one comparison checks both which
// readings exist and how they are sorted.
QStringList orderOf(const UsageSnapshot &snapshot)
{
    QStringList out;
    for (const MetricReading &r : snapshot.orderedReadings())
        out << r.metric.rawValue;
    return out;
}

} // namespace

// The sample data is a function of the time passed in, so the tests can pin exact values by always
// building from t0.
class SampleDataTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void accounts()
    {
        QCOMPARE(SampleData::claudeAccount().rawValue, QStringLiteral("00000000-0000-4000-8000-00000000c1a0"));
        QCOMPARE(SampleData::codexAccount().rawValue, QStringLiteral("00000000-0000-4000-8000-0000000c0de0"));
    }

    // The same time must give equal snapshots, and a later time must move them along. A reset
    // stays 8040 seconds ahead of whatever time is passed, so shifting by 60 gives t0 + 8100.
    void snapshotsAreStableAndMoveWithTime()
    {
        QCOMPARE(SampleData::claude(t0), SampleData::claude(t0));
        QCOMPARE(SampleData::codex(t0), SampleData::codex(t0));
        QVERIFY(!(SampleData::claude(t0) == SampleData::claude(t0 + 60)));
        const UsageSnapshot later = SampleData::claude(t0 + 60);
        QCOMPARE(later[MetricID::claudeSession()]->value.window()->resetsAt,
                 std::optional<Timestamp>(t0 + 60 + 8040));
        // The order matters: Claude first, then Codex. The golden file lists them in the same
        // order.
        const QList<UsageSnapshot> both = SampleData::snapshots(t0);
        QCOMPARE(both.size(), 2);
        QCOMPARE(both[0], SampleData::claude(t0));
        QCOMPARE(both[1], SampleData::codex(t0));
    }

    void claudeSnapshot()
    {
        const UsageSnapshot s = SampleData::claude(t0);
        QCOMPARE(s.account, SampleData::claudeAccount());
        QCOMPARE(s.provider, ProviderID::claude);
        QCOMPARE(s.plan, std::optional<PlanInfo>(PlanInfo{QStringLiteral("max_5x"), QStringLiteral("Max 5x")}));
        QCOMPARE(s.fetchedAt, t0);
        QCOMPARE(s.readings.size(), 5);
        // Checked before the lookups below, which dereference their results. QCOMPARE leaves the
        // function on failure, so a missing reading is reported here first.
        QCOMPARE(orderOf(s), QStringList({"claude.session", "claude.weekly", "claude.weekly.model:opus",
                                          "claude.weekly.model:sonnet", "claude.extra"}));
        // 37 percent used, with the reset 2 h 14 min away in a five-hour window.
        QCOMPARE(s[MetricID::claudeSession()]->value.window(),
                 std::optional<UsageWindow>(UsageWindow{37, t0 + 8040, 18000.0}));
        QCOMPARE(s[MetricID::claudeOpusWeekly()]->displayName, std::optional<QString>("Opus"));
        QCOMPARE(s[MetricID::claudeSonnetWeekly()]->displayName, std::optional<QString>("Sonnet"));
        // The general weekly limit carries no name of its own, unlike the two per-model limits
        // above.
        QCOMPARE(s[MetricID::claudeWeekly()]->displayName, std::nullopt);
        const MoneyAmount extra = *s[MetricID::claudeExtra()]->value.money();
        QCOMPARE(extra.used, Decimal::fromString(u"12.40"));
        QCOMPARE(extra.limit, Decimal::fromString(u"50"));
        QCOMPARE(extra.remaining, std::nullopt);
        QCOMPARE(extra.currency, QStringLiteral("USD"));
        QCOMPARE(extra.isEnabled, std::nullopt);
        // Derived from the two amounts, 12.40 / 50 * 100; the absent remaining amount is not
        // needed for it.
        QCOMPARE(extra.usedPercent(), std::optional<double>(24.8));
        // Holds for all readings, so one added to the sample must also be fresh, marked as sample
        // data and have a well-formed metric id.
        for (const MetricReading &r : s.readings) {
            QCOMPARE(r.source, SourceID::sample());
            QCOMPARE(r.fetchedAt, t0);
            QVERIFY(!r.isStale);
            QVERIFY(r.metric.isWellFormed());
        }
    }

    void codexSnapshot()
    {
        const UsageSnapshot s = SampleData::codex(t0);
        QCOMPARE(s.account, SampleData::codexAccount());
        QCOMPARE(s.provider, ProviderID::codex);
        QCOMPARE(s.plan, std::optional<PlanInfo>(PlanInfo{QStringLiteral("plus"), QStringLiteral("Plus")}));
        QCOMPARE(orderOf(s), QStringList({"codex.session", "codex.weekly"}));
        // 14400 seconds are 4 hours, inside the five-hour window; the weekly reset below is 432000
        // seconds, or 5 days, ahead.
        QCOMPARE(s[MetricID::codexSession()]->value.window(),
                 std::optional<UsageWindow>(UsageWindow{8, t0 + 14400, 18000.0}));
        QCOMPARE(s[MetricID::codexWeekly()]->value.window(),
                 std::optional<UsageWindow>(UsageWindow{12, t0 + 432000, 604800.0}));
    }

    // The whole sample, written in the pretty form, matches the checked-in file
    // byte for byte and reads back equal.
    void goldenJson()
    {
        // The file holds one array with both snapshots, built for t0. Any change to the sample
        // values, the JSON members or the pretty form changes these bytes, so the fixture has to
        // be updated with it.
        QJsonArray array;
        for (const UsageSnapshot &s : SampleData::snapshots(t0))
            array.append(s.toJson());
        const QByteArray bytes = Json::pretty(array);
        QCOMPARE(bytes, TestEnvironment::readFixture(QStringLiteral("UsageCore/sample-snapshots.json")));
        // Decodes the array elements and compares them with freshly built snapshots, which works
        // because equal times give equal data.
        for (qsizetype i = 0; i < array.size(); ++i)
            QCOMPARE(UsageSnapshot::fromJson(array.at(i)), SampleData::snapshots(t0).at(i));
    }
};

QTEST_GUILESS_MAIN(SampleDataTest)
#include "tst_SampleData.moc"
