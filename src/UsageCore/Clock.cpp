/*
 * Reads the system clock as fractional seconds since its epoch, keeping sub-second precision.
 */
#include "UsageCore/Clock.h"

#include <chrono>

namespace UsageCore {

Timestamp SystemClock::now() const
{
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    return duration_cast<duration<double>>(since).count();
}

} // namespace UsageCore
