#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/PlanInfo.h"
#include "UsageCore/Timestamp.h"

#include <QHash>
#include <optional>

namespace ProviderClaude {

// The plan last read from each account's profile and when it was asked, so
// that the profile is asked at most once per `maxAge`. In memory only; used
// on the GUI thread.
class ClaudePlanCache {
public:
    // What fresh() found.
    struct Lookup {
        enum class Kind { missing, freshWithoutPlan, freshWithPlan };
        Kind kind = Kind::missing;
        std::optional<UsageCore::PlanInfo> plan;
        bool isFresh() const { return kind != Kind::missing; }
    };

    explicit ClaudePlanCache(UsageCore::Duration maxAge) : m_maxAge(maxAge) {}

    UsageCore::Duration maxAge() const { return m_maxAge; }

    // Fresh when less than maxAge has passed since the entry was stored (an
    // entry from the future, after the clock was set back, is fresh).
    Lookup fresh(const UsageCore::AccountID &account, UsageCore::Timestamp now) const;
    // Records the profile's answer (a missing plan too), replacing any entry.
    void store(std::optional<UsageCore::PlanInfo> plan, const UsageCore::AccountID &account, UsageCore::Timestamp now);
    // The stored plan whatever its age.
    std::optional<UsageCore::PlanInfo> last(const UsageCore::AccountID &account) const;

private:
    struct Entry {
        std::optional<UsageCore::PlanInfo> plan;
        UsageCore::Timestamp fetchedAt = 0;
    };
    QHash<UsageCore::AccountID, Entry> m_entries;
    UsageCore::Duration m_maxAge;
};

} // namespace ProviderClaude
