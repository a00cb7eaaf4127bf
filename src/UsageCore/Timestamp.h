#pragma once

namespace UsageCore {

// Seconds since 1970-01-01T00:00:00Z, fraction kept.
using Timestamp = double;
// A length of time in seconds.
using Duration = double;

} // namespace UsageCore
