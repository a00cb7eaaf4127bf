#pragma once

#include "UsageCore/Timestamp.h"

#include <optional>

// Decides whether a limit window has started over between two readings of
// one metric. Used by the alert evaluation, the history recorder and the
// history analysis, so they all agree on where a window ends.
namespace UsageEngine::WindowReset {

// A fall of the percent used by at least this many points counts as a reset
// when the reset times cannot decide.
inline constexpr double drop = 25.0;

// A new reset time counts as a new window only when it lies more than this
// many seconds after the previous one.
inline constexpr UsageCore::Duration resetTimeTolerance = 60.0;

// True when the window has started over:
// - both reset times known and the current one more than 60 s after the
//   previous one: the percent fell, or the reading is at or after the
//   previous reset time;
// - otherwise: the percent fell by at least `drop` points.
bool happened(double previousPercent, std::optional<UsageCore::Timestamp> previousResetsAt, double percent,
              std::optional<UsageCore::Timestamp> resetsAt, UsageCore::Timestamp at);

} // namespace UsageEngine::WindowReset
