#include "UsageEngine/WindowReset.h"

namespace UsageEngine::WindowReset {

bool happened(double previousPercent, std::optional<UsageCore::Timestamp> previousResetsAt, double percent,
              std::optional<UsageCore::Timestamp> resetsAt, UsageCore::Timestamp at)
{
    if (previousResetsAt && resetsAt && *resetsAt - *previousResetsAt > resetTimeTolerance) {
        if (previousPercent > percent)
            return true;
        return at >= *previousResetsAt;
    }
    // Reset times that wander by up to a minute never count as a new window
    // by themselves; only a large enough fall does.
    return previousPercent - percent >= drop;
}

} // namespace UsageEngine::WindowReset
