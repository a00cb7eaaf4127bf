/*
 * Builds the alert events and reads their shared account. Each factory wraps one struct in the
 * variant, and the alternative chosen there is what kind() later reports by its index.
 */
#include "UsageEngine/AlertEvent.h"

namespace UsageEngine {

AlertEvent AlertEvent::threshold(UsageCore::AccountID account, UsageCore::MetricID metric, double threshold,
                                 double usedPercent, std::optional<UsageCore::Timestamp> resetsAt)
{
    return {Threshold{std::move(account), std::move(metric), threshold, usedPercent, resetsAt}};
}

AlertEvent AlertEvent::reset(UsageCore::AccountID account, UsageCore::MetricID metric)
{
    return {Reset{std::move(account), std::move(metric)}};
}

AlertEvent AlertEvent::needsReauth(UsageCore::AccountID account, QString message)
{
    return {NeedsReauth{std::move(account), std::move(message)}};
}

const UsageCore::AccountID &AlertEvent::account() const
{
    // The lambda's return type is spelled out because plain deduction would copy the account and
    // leave the returned reference dangling. Every alternative needs an `account` member.
    return std::visit([](const auto &event) -> const UsageCore::AccountID & { return event.account; }, value);
}

} // namespace UsageEngine
