#pragma once

#include "UsageCore/Timestamp.h"

#include <optional>

namespace UsageEngine {

// One limit window found in a series of history samples.
struct UsageWindowSummary {
    // Dates of the window's first and last samples.
    UsageCore::Timestamp firstSample = 0;
    UsageCore::Timestamp lastSample = 0;
    // The reset time of the window's latest sample that reported one.
    std::optional<UsageCore::Timestamp> resetsAt;
    // The highest percent used among the window's samples.
    double peakPercent = 0;

    friend bool operator==(const UsageWindowSummary &, const UsageWindowSummary &) = default;
};

} // namespace UsageEngine
