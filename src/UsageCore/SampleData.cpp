/*
 * Builds made-up snapshots whose percentages are fixed and whose times are offsets from the
 * caller's now. The same now therefore gives the same data, and resets are always ahead of it.
 * Snapshots and their readings share that one moment.
 */
#include "UsageCore/SampleData.h"

#include "UsageCore/MetricReading.h"
#include "UsageCore/MoneyAmount.h"
#include "UsageCore/UsageWindow.h"

namespace UsageCore::SampleData {

namespace {

// Fills in what the window readings have in common: the sample source and now. Only readings with
// a name of their own pass displayName.
MetricReading windowReading(MetricID metric, double percent, Timestamp resetsAt, Duration length,
                            Timestamp now, std::optional<QString> displayName = std::nullopt)
{
    return MetricReading{std::move(metric), UsageWindow{percent, resetsAt, length},
                         std::move(displayName), SourceID::sample(), now, false};
}

} // namespace

AccountID claudeAccount()
{
    // A constant id, so that repeated calls describe the same account.
    return AccountID(QStringLiteral("00000000-0000-4000-8000-00000000c1a0"));
}

AccountID codexAccount()
{
    return AccountID(QStringLiteral("00000000-0000-4000-8000-0000000c0de0"));
}

UsageSnapshot claude(Timestamp now)
{
    const Timestamp sessionReset = now + 8040;  // 2 h 14 min
    // Shared by the three weekly windows, which thus reset together.
    const Timestamp weeklyReset = now + 273600; // 3 days 4 h
    MoneyAmount extra;
    // 1240 hundredths, that is 12.40, kept exact as a decimal. Neither remaining nor isEnabled is
    // set, and with the limit of 50 usedPercent() gives 24.8.
    extra.used = Decimal(1240, -2);
    extra.limit = Decimal(50);
    extra.currency = QStringLiteral("USD");
    const QList<MetricReading> readings = {
        windowReading(MetricID::claudeSession(), 37, sessionReset, UsageWindow::fiveHours, now),
        windowReading(MetricID::claudeWeekly(), 52, weeklyReset, UsageWindow::sevenDays, now),
        windowReading(MetricID::claudeOpusWeekly(), 41, weeklyReset, UsageWindow::sevenDays, now,
                      QStringLiteral("Opus")),
        windowReading(MetricID::claudeSonnetWeekly(), 18, weeklyReset, UsageWindow::sevenDays, now,
                      QStringLiteral("Sonnet")),
        MetricReading{MetricID::claudeExtra(), extra, std::nullopt, SourceID::sample(), now, false},
    };
    return UsageSnapshot(claudeAccount(), ProviderID::claude,
                         PlanInfo{QStringLiteral("max_5x"), QStringLiteral("Max 5x")}, readings, now);
}

UsageSnapshot codex(Timestamp now)
{
    // The resets are 4 hours and 5 days ahead.
    const QList<MetricReading> readings = {
        windowReading(MetricID::codexSession(), 8, now + 14400, UsageWindow::fiveHours, now),
        windowReading(MetricID::codexWeekly(), 12, now + 432000, UsageWindow::sevenDays, now),
    };
    return UsageSnapshot(codexAccount(), ProviderID::codex,
                         PlanInfo{QStringLiteral("plus"), QStringLiteral("Plus")}, readings, now);
}

QList<UsageSnapshot> snapshots(Timestamp now)
{
    // Both get the same now, so their times can be compared.
    return {claude(now), codex(now)};
}

} // namespace UsageCore::SampleData
