#pragma once

#include "UsageCore/AccountID.h"

#include <QList>

#include <functional>
#include <optional>

namespace UsageEngine {
class UsageStore;
}

// Choosing another account for claude-auto once the active one is used up.
namespace ClaudeCodeIntegration::AutoSwitch {

// The highest used percent of the account's current (not stale) windows;
// none without a snapshot or such a window. GUI thread (reads the store).
std::optional<double> peakUsage(const UsageCore::AccountID &account, const UsageEngine::UsageStore &store);

using Peak = std::function<std::optional<double>(const UsageCore::AccountID &)>;

// When the active account's peak is 100 or more: the other candidate with
// the lowest known peak below 100 (the earlier one on a tie); else none.
std::optional<UsageCore::AccountID> choose(const std::optional<UsageCore::AccountID> &active,
                                           const QList<UsageCore::AccountID> &candidates, const Peak &peak);

} // namespace ClaudeCodeIntegration::AutoSwitch
