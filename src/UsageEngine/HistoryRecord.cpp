/*
 * Expands a compact record into a full sample; the pools must be those that issued its numbers, or
 * texts may mismatch.
 */
#include "UsageEngine/HistoryRecord.h"

#include "UsageEngine/TextPool.h"
#include "UsageEngine/UsageSample.h"

namespace UsageEngine {

UsageSample HistoryRecord::toSample(const TextPool &accounts, const TextPool &metrics) const
{
    return UsageSample{date, UsageCore::AccountID(accounts.text(account)), UsageCore::MetricID(metrics.text(metric)),
                       usedPercent, reset()};
}

} // namespace UsageEngine
