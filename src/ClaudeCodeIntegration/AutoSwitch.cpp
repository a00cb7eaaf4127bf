/*
 * Picks the account to move to once the active one is used up. choose() compares numbers it gets
 * through a callback and never touches the store; peakUsage() derives such a number from the
 * store's readings.
 */
#include "ClaudeCodeIntegration/AutoSwitch.h"

#include "UsageEngine/UsageStore.h"

#include <cmath>

namespace ClaudeCodeIntegration::AutoSwitch {

std::optional<double> peakUsage(const UsageCore::AccountID &account, const UsageEngine::UsageStore &store)
{
    const auto snapshot = store.snapshots().constFind(account);
    if (snapshot == store.snapshots().constEnd())
        return std::nullopt;
    std::optional<double> peak;
    for (const auto &reading : snapshot->readings) {
        // Window readings of 40 and 75 with a stale one of 100 give 75.
        const auto *window = reading.value.windowIf();
        if (!window || reading.isStale)
            continue;
        if (!peak || window->usedPercent > *peak)
            peak = window->usedPercent;
    }
    return peak;
}

std::optional<UsageCore::AccountID> choose(const std::optional<UsageCore::AccountID> &active,
                                           const QList<UsageCore::AccountID> &candidates, const Peak &peak)
{
    if (!active)
        return std::nullopt;
    const auto activePeak = peak(*active);
    // Not a number is never "100 or more".
    if (!activePeak || !(*activePeak >= 100))
        return std::nullopt;
    std::optional<UsageCore::AccountID> best;
    double bestPeak = 0;
    for (const auto &candidate : candidates) {
        if (candidate == *active)
            continue;
        const auto value = peak(candidate);
        // The negated test also rejects NaN, which would otherwise become the best and never be
        // beaten, as every comparison with it is false.
        if (!value || !(*value < 100))
            continue;
        // Peaks of 30, 20 and 20 select the second candidate, because an equal value doesn't
        // replace it.
        if (!best || *value < bestPeak) {
            best = candidate;
            bestPeak = *value;
        }
    }
    return best;
}

} // namespace ClaudeCodeIntegration::AutoSwitch
