#pragma once

#include "AppUI/Settings/SettingsPane.h"
#include "ClaudeCodeIntegration/ClaudeCodeState.h"
#include "ClaudeCodeIntegration/ClaudeCodeStateStore.h"
#include "MenuBarUI/MenuBarLayout.h"
#include "MenuBarUI/StatusItemController.h"
#include "Persistence/DocumentFile.h"
#include "Persistence/JSONFileStore.h"
#include "Platform/ContinuousTimer.h"
#include "Platform/Notifications.h"
#include "Platform/Gui/GlobalHotKeys.h"
#include "Platform/Gui/MenuModel.h"
#include "Platform/Gui/StatusBar.h"
#include "Platform/NetworkMonitor.h"
#include "Platform/WakeMonitor.h"
#include "Shortcuts/KeyCombo.h"
#include "Shortcuts/ShortcutSettings.h"
#include "UsageCore/Clock.h"
#include "UsageEngine/AlertState.h"
#include "UsageEngine/AppSettings.h"
#include "UsageEngine/Deployment.h"
#include "UsageEngine/HistoryStore.h"
#include "UsageEngine/RefreshEngine.h"
#include "UsageEngine/ServiceStatusMonitor.h"
#include "UsageEngine/UsageStore.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace Auth {
class CredentialBroker;
class TokenStore;
}
namespace HTTP {
class HTTPClient;
class URLSessionHTTPClient;
}
namespace AppUI {
class Notifier;
class PopoverController;
class PopoverModel;
class SettingsModel;
class SettingsWindowController;
class SetupWindowController;
}
namespace Platform {
class DesktopAppearance;
class StatusItem;
}
namespace Shortcuts {
class HotKeyCenter;
}
namespace Updates {
class SelfUpdater;
}

namespace App {

class AlertPresenter;
class AutoStartDriver;
class LauncherSwitch;
class SnapshotRoad;
class SignInCoordinator;
class SignOutCoordinator;
class StatusMenu;

// Builds, owns and connects every long-lived service of the application.
// Made once per process after the single-instance check; start() brings it
// to life. Everything runs on the GUI thread.
class CompositionRoot final : public QObject {
    Q_OBJECT
public:
    // What the root is built on. A default-made value gives the real
    // application; tests replace the parts that reach the outside.
    struct Configuration {
        // The data folder; empty: $XDG_DATA_HOME/Tallybird.
        QString dataFolder;
        // Where the providers live.
        UsageEngine::Deployment deployment;
        // The wall clock; null: the system clock.
        std::shared_ptr<const UsageCore::Clock> clock;
        // Timers on the continuous clock for the refresh loop; empty: real ones.
        Platform::ContinuousTimerFactory continuousTimers;
        // Where tokens are kept; null: the keyring (current service, reading
        // through to the former one).
        std::shared_ptr<Auth::TokenStore> tokenStore;
        // Opens a web page (sign-in); empty: the desktop's browser, https only.
        std::function<bool(const QUrl &)> openUrl;
        // Shows the sign-in and sign-out failures; null: message boxes.
        std::shared_ptr<AlertPresenter> alerts;
        // The tray; null: the system tray (owned by the root).
        Platform::StatusBar *statusBar = nullptr;
        // Wake from sleep and network reachability; null: logind and
        // QNetworkInformation (owned by the root). Injected ones must
        // outlive the root.
        Platform::WakeMonitor *wakeMonitor = nullptr;
        Platform::NetworkMonitor *networkMonitor = nullptr;
        // Period of the redraw timer.
        int redrawIntervalMs = 30000;
        // The desktop's notification service; empty: the freedesktop one.
        std::function<std::unique_ptr<Platform::Notifications>()> notifications;
        // The folder of the alert sounds; empty: the freedesktop theme's.
        QString soundFolder;
        // Global hot keys; empty: the desktop's (X11 grabs, or none).
        std::function<std::unique_ptr<Platform::GlobalHotKeys>()> hotKeys;
        // The updater, given the root's HTTP client; empty: this build's
        // (none unless it names an update feed).
        std::function<std::unique_ptr<Updates::SelfUpdater>(HTTP::HTTPClient &)> updater;
    };

    static constexpr double httpTimeout = 20;
    static constexpr double refreshLeeway = 300;
    static constexpr double claudePlanMaxAge = 21600;
    static constexpr double historyRetention = 7776000;
    static constexpr int documentVersion = 1;
    static constexpr double statuslineRewriteAge = 300;

    // The real application.
    CompositionRoot();
    explicit CompositionRoot(Configuration configuration, QObject *parent = nullptr);
    ~CompositionRoot() override;

    // Connects the status items, registers the saved accounts with the
    // credential broker and starts the refresh engine (after start() has
    // returned), draws the items, writes the status-line cache and starts
    // the redraw timer and the wake and network triggers. Called once.
    void start();

    // "Refresh Now": one manual pass.
    void refreshNow();

    // Applies and saves new settings, a new layout, an edited account list
    // or a new Claude Code state.
    void applySettings(const UsageEngine::AppSettings &settings);
    void setLayout(const MenuBarUI::MenuBarLayout &layout);
    void updateAccounts(const UsageEngine::AccountList &accounts);
    void claudeCodeChanged(const ClaudeCodeIntegration::ClaudeCodeState &state);

    // The global shortcuts: saved to "shortcuts.json" (a failure is logged),
    // then registered again.
    void setShortcuts(const Shortcuts::ShortcutSettings &shortcuts);
    // Sends the notifications pane's test notification.
    void postTestNotification();
    // The Claude Code pane's "Start Now": one run for the auto-start account.
    void runAutoStartNow();

    // The settings window, on the given pane or the one it shows already,
    // and the setup window; each closes the popover first.
    void showSettings(std::optional<AppUI::SettingsPane> pane = std::nullopt);
    void showSetup();

    // The layout of a fresh start: every account's default readings, all in
    // one item, in account order.
    static MenuBarUI::MenuBarLayout defaultLayout(const UsageEngine::AccountList &accounts);

    // The parts, for the shell and tests.
    UsageEngine::UsageStore *store() const { return m_store; }
    UsageEngine::RefreshEngine *engine() const { return m_engine; }
    Auth::CredentialBroker *broker() const { return m_broker; }
    UsageEngine::HistoryStore *history() const { return m_history.get(); }
    MenuBarUI::StatusItemController *statusItems() const { return m_statusItems; }
    const MenuBarUI::MenuBarLayout &layout() const { return m_layout; }
    const UsageEngine::AppSettings &settings() const { return m_settings; }
    const ClaudeCodeIntegration::ClaudeCodeState &claudeCode() const { return m_claudeCode; }
    std::shared_ptr<Platform::MenuModel> menu() const { return m_menu; }
    SignInCoordinator *signIn() const { return m_signIn; }
    QString statuslineCachePath() const;
    // Redraws so far (start, timer ticks, store changes, layout changes).
    int renderCount() const { return m_renderCount; }
    QTimer *redrawTimer() const { return m_redrawTimer; }
    const Shortcuts::ShortcutSettings &shortcuts() const { return m_shortcuts; }
    const QSet<Shortcuts::KeyCombo> &rejectedShortcuts() const { return m_rejectedShortcuts; }
    Updates::SelfUpdater *updater() const { return m_updater.get(); }
    const UsageEngine::AlertState &alertState() const { return m_alertState; }
    // The auto-start outcome shown in the Claude Code pane.
    const std::optional<QString> &autoStartStatus() const { return m_autoStartStatus; }
    bool isAutoStarting() const { return m_isAutoStarting; }
    AppUI::SettingsModel *settingsModel() const { return m_settingsModel; }
    AppUI::SettingsWindowController *settingsWindow() const { return m_settingsWindow; }
    AppUI::SetupWindowController *setupWindow() const { return m_setupWindow; }
    AppUI::PopoverModel *popoverModel() const { return m_popoverModel; }
    AppUI::PopoverController *popover() const { return m_popover; }
    // The popover as the snapshot road and the hot key see it.
    bool isPopoverShown() const;
    // Opens or closes the popover under the item (where it was last when
    // the item cannot tell where it is).
    void togglePopover(Platform::StatusItem *button);
    // Another start asked for this copy: its window to the front without a
    // panel, else the popover at the first item (or the primary screen's
    // top-right corner).
    void bringForward();

Q_SIGNALS:
    // A notification click or the hot key toggled the popover under the item.
    void popoverToggleRequested(Platform::StatusItem *button);

private:
    struct StatuslineWrite {
        QString contents;
        UsageCore::Timestamp at = 0;
    };

    UsageCore::Timestamp now() const { return m_clock->now(); }
    void buildMenu(Platform::MenuModel &menu);
    // Sign-in, sign-out and the status menu over them.
    void configureAccounts();
    // Sign-in: a failure is thrown and nothing waits (the sign-in is undone).
    void saveAccounts(const UsageEngine::AccountList &accounts);
    // Any other change of the list: a failed save waits and is retried.
    void saveAccountsWaiting(const UsageEngine::AccountList &accounts);
    // Writes one document; a failure is logged ("Saving <what> failed: …")
    // and the document waits. Then every waiting save is tried again.
    void saveDocument(Persistence::DocumentFile &file, const QJsonValue &data, const QString &what);
    // Tries every waiting save again (documents, Claude Code state,
    // history) and shows what still fails.
    void retrySaves();
    // The lines on failing saves, in the popover and the settings panes.
    void showSaveProblems();
    void commitAlertState(const UsageEngine::AlertState &state);
    // Fills the tray's menu again now: some hosts read it without asking.
    void refreshMenuAhead();
    void render();
    void redrawTick();
    void observeStore();
    void storeChanged();
    void refreshServiceStatus(bool force);
    void startNetworkMonitor();
    void networkChanged(bool satisfied);
    void startRefresh(UsageEngine::RefreshEngine::Trigger trigger);
    void registerAccountsAndStartEngine();
    void writeStatuslineCache();
    QList<UsageCore::MetricRef> statuslineRefs() const;
    // The snapshot road, the Claude Code drivers, the hot keys and the
    // update bridge (CompositionRootHooks.cpp).
    void configureAlerts(const UsageEngine::AccountList &accounts);
    void configureClaudeCodeDrivers();
    void configureShortcuts();
    void configureUpdates();
    // The popover's lookups and requests (CompositionRootPopover.cpp).
    void configurePopover();
    // The status menu at a point of the screen, the popover closed first.
    void popUpStatusMenu(const QPoint &position);
    void registerShortcuts();
    // The settings model and its windows (CompositionRootSettings.cpp).
    void createSettings();
    void configureSettings();
    // The setup window at start: no accounts and setup never finished.
    void showSetupIfNeeded();
    bool setActiveLauncher(const UsageCore::AccountID &account);
    void refreshGeneratedScripts();
    QString activeLauncherFile() const;

    Configuration m_configuration;
    QString m_dataFolder;
    std::shared_ptr<const UsageCore::Clock> m_clock;

    // In construction order.
    HTTP::URLSessionHTTPClient *m_http = nullptr;
    Platform::StatusBar *m_statusBar = nullptr;
    // The desktop's light or dark style; the status bar follows it.
    Platform::DesktopAppearance *m_appearance = nullptr;
    MenuBarUI::StatusItemController *m_statusItems = nullptr;
    Persistence::DocumentFile m_accountsFile;
    Persistence::DocumentFile m_layoutFile;
    Persistence::DocumentFile m_settingsFile;
    Persistence::DocumentFile m_shortcutsFile; // read and written by the hot-key settings
    Persistence::DocumentFile m_alertStateFile; // read and written by the snapshot road
    ClaudeCodeIntegration::ClaudeCodeStateStore m_claudeCodeFile;
    // A Claude Code state whose save failed, waiting for the next try.
    std::optional<ClaudeCodeIntegration::ClaudeCodeState> m_claudeCodeWaiting;
    std::optional<QString> m_claudeCodeFailure;
    // Why history samples wait to be written; empty when none wait.
    QString m_historyFailure;
    std::optional<StatuslineWrite> m_lastStatuslineWrite;
    std::unique_ptr<UsageEngine::HistoryStore> m_history;
    // Loaded at start; the snapshot road (history record, alert evaluation,
    // alert notifications) reads and commits it.
    UsageEngine::AlertState m_alertState;
    std::shared_ptr<Platform::MenuModel> m_menu;
    Platform::NetworkMonitor *m_networkMonitor = nullptr;
    QMetaObject::Connection m_networkMonitorStart;
    Platform::WakeMonitor *m_wakeMonitor = nullptr;
    bool m_networkWasDown = false;
    Auth::CredentialBroker *m_broker = nullptr;
    UsageEngine::UsageStore *m_store = nullptr;
    UsageEngine::RefreshEngine *m_engine = nullptr;
    MenuBarUI::MenuBarLayout m_layout;
    UsageEngine::AppSettings m_settings;
    UsageEngine::ServiceStatusMonitor *m_statusMonitor = nullptr;
    AppUI::PopoverModel *m_popoverModel = nullptr;
    AppUI::PopoverController *m_popover = nullptr;
    // The status menu the popover's menu button pops up; made on first use.
    std::unique_ptr<QMenu> m_popoverMenu;
    // The view model of the settings and setup windows, holding copies of
    // the documents above; the root assigns them whenever it changes one.
    AppUI::SettingsModel *m_settingsModel = nullptr;
    AppUI::SettingsWindowController *m_settingsWindow = nullptr;
    AppUI::SetupWindowController *m_setupWindow = nullptr;
    ClaudeCodeIntegration::ClaudeCodeState m_claudeCode;
    QTimer *m_redrawTimer = nullptr;
    bool m_storeChangePending = false;
    AppUI::Notifier *m_notifier = nullptr;
    SnapshotRoad *m_road = nullptr;
    AutoStartDriver *m_autoStart = nullptr;
    std::unique_ptr<LauncherSwitch> m_launcherSwitch;
    std::optional<QString> m_autoStartStatus;
    bool m_isAutoStarting = false;
    Shortcuts::HotKeyCenter *m_hotKeys = nullptr;
    Shortcuts::ShortcutSettings m_shortcuts;
    QSet<Shortcuts::KeyCombo> m_rejectedShortcuts;
    std::unique_ptr<Updates::SelfUpdater> m_updater;
    bool m_started = false;
    int m_renderCount = 0;
    std::shared_ptr<AlertPresenter> m_alerts;
    SignInCoordinator *m_signIn = nullptr;
    SignOutCoordinator *m_signOut = nullptr;
    std::unique_ptr<StatusMenu> m_statusMenu;
};

} // namespace App
