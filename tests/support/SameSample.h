#pragma once

// Whether two history samples are the same to the bit: a negative zero is
// not a zero, and a missing reset differs from any reset.

#include "UsageEngine/UsageSample.h"

#include <cstring>

namespace SameSample {

inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool identical(const UsageEngine::UsageSample &a, const UsageEngine::UsageSample &b)
{
    return sameBits(a.date, b.date) && a.account == b.account && a.metric == b.metric
        && sameBits(a.usedPercent, b.usedPercent) && a.resetsAt.has_value() == b.resetsAt.has_value()
        && (!a.resetsAt || sameBits(*a.resetsAt, *b.resetsAt));
}

} // namespace SameSample
