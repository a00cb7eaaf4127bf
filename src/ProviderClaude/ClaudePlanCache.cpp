/*
 * Keeps one timed plan answer per account; fresh() judges its age, while last() ignores it.
 */
#include "ProviderClaude/ClaudePlanCache.h"

namespace ProviderClaude {

ClaudePlanCache::Lookup ClaudePlanCache::fresh(const UsageCore::AccountID &account, UsageCore::Timestamp now) const
{
    const auto found = m_entries.constFind(account);
    // With a maxAge of 3600, an entry stored at 1000 is fresh at 4599 and missing at 4600.
    if (found == m_entries.constEnd() || !(now - found->fetchedAt < m_maxAge))
        return {};
    // "No plan" is an answer too; its own kind keeps it apart from a missing entry.
    if (!found->plan)
        return {Lookup::Kind::freshWithoutPlan, std::nullopt};
    return {Lookup::Kind::freshWithPlan, found->plan};
}

void ClaudePlanCache::store(std::optional<UsageCore::PlanInfo> plan, const UsageCore::AccountID &account,
                            UsageCore::Timestamp now)
{
    m_entries.insert(account, Entry{std::move(plan), now});
}

std::optional<UsageCore::PlanInfo> ClaudePlanCache::last(const UsageCore::AccountID &account) const
{
    const auto found = m_entries.constFind(account);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return found->plan;
}

} // namespace ProviderClaude
