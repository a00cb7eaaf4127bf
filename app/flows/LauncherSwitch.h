#pragma once

#include "ClaudeCodeIntegration/LauncherSettings.h"
#include "UsageCore/AccountID.h"

#include <QString>

#include <functional>
#include <optional>

namespace AppUI {
class Notifier;
struct AlertMessage;
} // namespace AppUI
namespace UsageEngine {
class UsageStore;
}

namespace App {

// Moves claude-auto to another launcher account once the active one has
// used up a window, and says so in a notification. GUI thread only.
class LauncherSwitch {
public:
    struct Services {
        UsageEngine::UsageStore *store = nullptr;
        AppUI::Notifier *notifier = nullptr;
        // The launchers in force.
        std::function<ClaudeCodeIntegration::LauncherSettings()> launchers;
        // Marks the account active and rewrites the scripts; false when that
        // failed (the failure is shown where the launchers are edited).
        std::function<bool(const UsageCore::AccountID &)> setActiveLauncher;
        // The alert sound.
        std::function<std::optional<QString>()> sound;
    };

    explicit LauncherSwitch(Services services) : m_services(std::move(services)) {}

    // After each Claude snapshot. True when it switched.
    bool switchIfNeeded();

    // The "autoswitch" notification from the previous to the new account.
    static AppUI::AlertMessage message(const QString &previousName, const QString &newName);

private:
    Services m_services;
};

} // namespace App
