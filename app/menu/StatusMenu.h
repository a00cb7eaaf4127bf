#pragma once

#include "ClaudeCodeIntegration/LauncherSettings.h"
#include "Platform/Gui/MenuModel.h"
#include "UsageCore/AccountID.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/Timestamp.h"
#include "UsageEngine/AppSettings.h"

#include <functional>
#include <memory>
#include <optional>

namespace UsageEngine {
class UsageStore;
}

namespace App {

// The status items' menu, built afresh from the current accounts and their
// states, the refresh schedule, the settings, the sign-in state and the
// claude-auto launchers each time it is about to show. It keeps no state of
// its own; what the items do is handed in as actions.
class StatusMenu {
public:
    struct Updater {
        std::function<std::optional<QString>()> availableVersion;
        std::function<bool()> canCheck;
        std::function<void()> check;
    };

    struct Sources {
        const UsageEngine::UsageStore *store = nullptr;
        std::function<UsageCore::Duration()> delayUntilNextTick;
        std::function<UsageEngine::AppSettings()> settings;
        std::function<bool()> isSigningIn;
        // The sign-in's tokens wait for the keyring (empty: never).
        std::function<bool()> isWaitingForKeyring;
        std::function<ClaudeCodeIntegration::LauncherSettings()> launchers;
        // The menu-bar item editor's menu; empty: no "Menu Bar" item.
        std::function<std::shared_ptr<Platform::MenuModel>()> editorMenu;
        // Empty: updates are not configured and no update item shows.
        std::optional<Updater> updater;
        std::function<UsageCore::Timestamp()> now;
    };

    struct Actions {
        std::function<void()> showSetup;
        std::function<void()> refreshNow;
        std::function<void(const UsageEngine::AppSettings &)> applySettings;
        // A sign-in to the provider; the account is the one "Sign In Again" names.
        std::function<void(UsageCore::ProviderID, std::optional<UsageCore::AccountID>)> signIn;
        std::function<void()> cancelSignIn;
        std::function<void(const UsageCore::AccountID &)> signOut;
        std::function<void(const UsageCore::AccountID &)> setActiveLauncher;
        // Each closes the popover first.
        std::function<void()> showHistory;
        std::function<void()> showAbout;
        std::function<void()> showSettings;
        std::function<void()> quit;
    };

    StatusMenu(Sources sources, Actions actions);

    // Replaces every entry of `menu`.
    void build(Platform::MenuModel &menu) const;
    // A model that rebuilds itself through build() before it shows.
    std::shared_ptr<Platform::MenuModel> makeModel() const;

    // "1 minute", "5 minutes", "90 seconds".
    static QString describeInterval(UsageCore::Duration seconds);
    // The refresh line: "Updated 3m ago · next in 2m".
    static QString refreshLine(UsageCore::Timestamp lastRefresh, UsageCore::Timestamp now,
                               UsageCore::Duration nextIn);
    // The "Refresh Every" choices: the offered ones plus a custom current
    // interval in its sorted place.
    static QList<UsageCore::Duration> intervalChoices(UsageCore::Duration current);

    // Stores the interval (at least 30 s) through applySettings.
    void setRefreshInterval(double seconds) const;

private:
    std::shared_ptr<Platform::MenuModel> refreshIntervalMenu(const UsageEngine::AppSettings &settings) const;
    std::shared_ptr<Platform::MenuModel> resetTimesMenu(const UsageEngine::AppSettings &settings) const;
    std::shared_ptr<Platform::MenuModel> signOutMenu() const;
    std::shared_ptr<Platform::MenuModel> launcherMenu(const ClaudeCodeIntegration::LauncherSettings &launchers) const;

    Sources m_sources;
    // Shared so the items' closures stay valid whatever happens to this object.
    std::shared_ptr<const Actions> m_actions;
};

} // namespace App
