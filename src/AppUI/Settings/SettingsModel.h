#pragma once

#include "AppUI/Notifications/Notifier.h"
#include "ClaudeCodeIntegration/ClaudeCodeState.h"
#include "ClaudeCodeIntegration/Launcher.h"
#include "ClaudeCodeIntegration/StatuslineStatus.h"
#include "MenuBarUI/MenuBarItem.h"
#include "MenuBarUI/MenuBarLayout.h"
#include "Shortcuts/KeyCombo.h"
#include "Shortcuts/ShortcutSettings.h"
#include "UsageCore/AccountID.h"
#include "UsageCore/Clock.h"
#include "UsageCore/MetricDescriptor.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/MetricRef.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/Timestamp.h"
#include "UsageEngine/Account.h"
#include "UsageEngine/AlertSettings.h"
#include "UsageEngine/AppSettings.h"
#include "UsageEngine/UsageSample.h"
#include "UsageEngine/UsageStore.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class LoginItem;
}
namespace UsageEngine {
class HistoryStore;
}
namespace Updates {
class AppUpdater;
}

namespace AppUI {

class HistoryExportPanel;

// The one model behind the settings window and the setup wizard. It holds
// working copies of the settings, the menu-bar layout, the global shortcuts
// and the Claude Code state, and the passing state those screens show.
//
// It saves nothing: every edit operation changes the model's copy and then
// hands the whole new value to the callback the composition root installed,
// which applies, assigns back and saves it. Assigning a property never calls
// a callback. Observed fields signal only on a real change; an in-place edit
// of claudeCode always signals. GUI thread only.
class SettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool launchAtLoginNeedsApproval READ launchAtLoginNeedsApproval NOTIFY launchAtLoginNeedsApprovalChanged)
    Q_PROPERTY(bool isSigningIn READ isSigningIn WRITE setSigningIn NOTIFY isSigningInChanged)
    Q_PROPERTY(bool hasLeftoverHooks READ hasLeftoverHooks NOTIFY hasLeftoverHooksChanged)
    Q_PROPERTY(bool isAutoStarting READ isAutoStarting WRITE setAutoStarting NOTIFY isAutoStartingChanged)

public:
    // The documents whose saves may fail and wait (shown in their panes).
    enum class SavedDocument { settings, layout, accounts, shortcuts, history };
    Q_ENUM(SavedDocument)

    enum class ExportFormat { csv, json };
    Q_ENUM(ExportFormat)
    // "csv", "json": also the file name's extension.
    static QString rawValue(ExportFormat format);
    static QList<ExportFormat> allExportFormats() { return {ExportFormat::csv, ExportFormat::json}; }

    // What the model reaches outside itself. A default value gives the real
    // application; tests replace the parts.
    struct Services {
        // The login item; null: the XDG autostart file.
        std::shared_ptr<Platform::LoginItem> loginItem;
        // The wall clock (backup stamps, export file names); null: the system clock.
        std::shared_ptr<const UsageCore::Clock> clock;
        // Save panel and failure alert of the history export; null: QFileDialog and QMessageBox.
        std::shared_ptr<HistoryExportPanel> exportPanel;
        // "statusline.txt" in the data folder; empty: the standard path.
        QString statuslineCachePath;
        // "active-claude-config.txt" in the data folder; empty: the standard path.
        QString activeFilePath;
        // The sound theme the notifications pane offers and plays; none:
        // the desktop's.
        std::optional<Platform::Sounds> sounds;
    };

    // Takes what the composition root loaded (defaults where a file was
    // missing); reads the login item's state; calls no callback. The store
    // must outlive the model.
    SettingsModel(UsageEngine::UsageStore *store, UsageEngine::AppSettings settings,
                  MenuBarUI::MenuBarLayout layout, Shortcuts::ShortcutSettings shortcuts, Services services = {},
                  QObject *parent = nullptr);
    ~SettingsModel() override;

    // ---- Documents and passing state (observed) --------------------------

    UsageEngine::UsageStore *store() const { return m_store; }

    const UsageEngine::AppSettings &settings() const { return m_settings; }
    void setSettings(const UsageEngine::AppSettings &settings);

    const MenuBarUI::MenuBarLayout &layout() const { return m_layout; }
    void setLayout(const MenuBarUI::MenuBarLayout &layout);

    const Shortcuts::ShortcutSettings &shortcuts() const { return m_shortcuts; }
    void setShortcuts(const Shortcuts::ShortcutSettings &shortcuts);

    bool launchAtLogin() const { return m_launchAtLogin; }
    bool launchAtLoginNeedsApproval() const { return m_launchAtLoginNeedsApproval; }

    // The hot keys the desktop refused at the last registration; set by the shell.
    const QSet<Shortcuts::KeyCombo> &rejectedShortcuts() const { return m_rejectedShortcuts; }
    void setRejectedShortcuts(const QSet<Shortcuts::KeyCombo> &combos);
    // Global shortcuts cannot work in this session (Wayland); set by the shell.
    bool shortcutsNeedX11() const { return m_shortcutsNeedX11; }
    void setShortcutsNeedX11(bool needed);

    // A sign-in is under way, and for which provider; set by the shell.
    bool isSigningIn() const { return m_isSigningIn; }
    void setSigningIn(bool signingIn);
    std::optional<UsageCore::ProviderID> signingInProvider() const { return m_signingInProvider; }
    void setSigningInProvider(std::optional<UsageCore::ProviderID> provider);
    // The sign-in's tokens wait for the keyring, which may be asking the
    // user something first; set by the shell.
    bool isWaitingForKeyring() const { return m_isWaitingForKeyring; }
    void setWaitingForKeyring(bool waiting);

    Notifier::Permission notificationPermission() const { return m_notificationPermission; }
    // The sound theme of the notifications pane.
    const Platform::Sounds &sounds() const { return m_sounds; }

    // The Claude Code state; loaded into the model by the shell at start.
    const ClaudeCodeIntegration::ClaudeCodeState &claudeCode() const { return m_claudeCode; }
    void setClaudeCode(const ClaudeCodeIntegration::ClaudeCodeState &state);
    // An in-place edit by the shell (its periodic auto-start check); always signals.
    void editClaudeCode(const std::function<void(ClaudeCodeIntegration::ClaudeCodeState &)> &edit);

    // The status line in the default Claude Code folder, as last read.
    const ClaudeCodeIntegration::StatuslineStatus &statuslineStatus() const { return m_statuslineStatus; }
    // The text of the last failed Claude Code operation.
    const std::optional<QString> &claudeCodeError() const { return m_claudeCodeError; }
    bool hasLeftoverHooks() const { return m_hasLeftoverHooks; }

    // The last auto-start outcome and whether a run is under way; set by the shell.
    const std::optional<QString> &autoStartStatus() const { return m_autoStartStatus; }
    void setAutoStartStatus(const std::optional<QString> &status);
    bool isAutoStarting() const { return m_isAutoStarting; }
    void setAutoStarting(bool running);

    // Not observed; set by the shell.
    Updates::AppUpdater *updater = nullptr;
    UsageEngine::HistoryStore *history = nullptr;

    // Why a document could not be saved ("Couldn't save settings: No space
    // left on device") while its save waits to be tried again; set by the
    // shell, none once it landed.
    std::optional<QString> saveProblem(SavedDocument document) const
    {
        const auto found = m_saveProblems.constFind(document);
        return found == m_saveProblems.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    void setSaveProblem(SavedDocument document, const std::optional<QString> &text);

    // ---- Callbacks the shell installs (each does nothing at first) -------

    std::function<void(const UsageEngine::AppSettings &)> onSettingsChange;
    std::function<void(const MenuBarUI::MenuBarLayout &)> onLayoutChange;
    std::function<void(const Shortcuts::ShortcutSettings &)> onShortcutsChange;
    std::function<void(const UsageEngine::AccountList &)> onAccountsChange;
    std::function<void(UsageCore::ProviderID)> onSignIn;
    // "Sign In Again…" of an account: a sign-in to its provider that renews
    // that account.
    std::function<void(UsageCore::ProviderID, const UsageCore::AccountID &)> onSignInAgain;
    std::function<void()> onCancelSignIn;
    std::function<void(const UsageCore::AccountID &)> onSignOut;
    std::function<void()> onTestNotification;
    // Returns unknown until installed.
    std::function<QCoro::Task<Notifier::Permission>()> onRefreshPermission;
    std::function<void(const ClaudeCodeIntegration::ClaudeCodeState &)> onClaudeCodeChange;
    std::function<void()> onRunAutoStart;

    // ---- Edits (each ends by calling its callback, also without a change) --

    void update(const std::function<void(UsageEngine::AppSettings &)> &edit);
    void updateAlerts(const std::function<void(UsageEngine::AlertSettings &)> &edit);
    // Thresholds become AlertSettings::clean(current + percent).
    void addThreshold(double percent);
    // Removes every threshold exactly equal to the percent.
    void removeThreshold(double percent);
    void updateLayout(const std::function<void(MenuBarUI::MenuBarLayout &)> &edit);
    // `field` is &ShortcutSettings::togglePopover or &ShortcutSettings::refreshNow.
    void setShortcut(std::optional<Shortcuts::KeyCombo> Shortcuts::ShortcutSettings::*field,
                     std::optional<Shortcuts::KeyCombo> combo);
    // Edits a copy of the store's account list; nothing happens for an
    // unknown identifier.
    void updateAccount(const UsageCore::AccountID &id, const std::function<void(UsageEngine::Account &)> &edit);
    // Moves the accounts at `positions` (kept in their order) to stand just
    // before the account at `destination` (the end when it equals the count).
    void moveAccounts(const QList<int> &positions, int destination);

    // ---- Notification permission and login item --------------------------

    QCoro::Task<> checkNotificationPermission();
    // Failures are logged ("Launch at login: …"), then the state is read again.
    void setLaunchAtLogin(bool enabled);
    void refreshLaunchAtLogin();

    // ---- Metric choices and labels ----------------------------------------

    // The account's latest snapshot's metrics (its provider's defaults
    // without a snapshot), then the layout's other metrics of the account.
    QList<UsageCore::MetricID> metrics(const UsageEngine::Account &account) const;
    // The metric's title, with " (<account name>)" when the provider has
    // more than one account.
    QString title(const UsageCore::MetricRef &ref) const;
    UsageCore::MetricDescriptor descriptor(const UsageCore::MetricRef &ref) const;
    // "Claude 5h + Claude Wk"; "Empty" without refs.
    QString summary(const MenuBarUI::MenuBarItem &item) const;
    // A nickname no other account uses, ignoring case.
    QString suggestName(const UsageCore::AccountID &id) const;

    // ---- Status line and leftover hooks -----------------------------------

    // The default Claude Code folder, "<home>/.claude".
    QString statuslineConfigDirectory() const;
    // The status line's own refs when set (even empty), else the layout's.
    QList<UsageCore::MetricRef> statuslineRefs() const;
    // The status text without colour sequences.
    QString statuslinePreview(UsageCore::Timestamp now) const;
    void updateStatusline(const std::function<void(ClaudeCodeIntegration::StatuslineOptions &)> &edit);
    void refreshStatuslineStatus();
    void installStatusline();
    void uninstallStatusline();
    void updateStatuslineInstalls();
    // Folders (recorded, default, launchers'; each once) whose settings
    // still register the former product's hook. Reads the files each time.
    QStringList leftoverHookDirectories() const;
    void refreshLeftoverHooks();
    void removeLeftoverHooks();
    // Start-up upkeep: former status-line scripts, then the launcher scripts
    // and the active file when they are not current. Failures are logged.
    void refreshGeneratedScripts();

    // ---- Launchers and auto-start ------------------------------------------

    // The store's Claude accounts, in the store's order.
    QList<UsageEngine::Account> claudeAccounts() const;
    std::optional<ClaudeCodeIntegration::Launcher> launcher(const UsageCore::AccountID &account) const;
    void addLauncher(const UsageEngine::Account &account);
    // Returns false when the change did not go through (claudeCodeError says why).
    bool setActiveLauncher(const UsageCore::AccountID &account);
    void setAutoSwitch(bool enabled);
    void removeLauncher(const UsageCore::AccountID &account);
    void renameLauncher(const UsageCore::AccountID &account, const QString &command);
    // The common path of every launcher edit: rewrites the scripts and the
    // active file, then stores the edit and calls onClaudeCodeChange. Returns
    // false (with claudeCodeError set and nothing changed) when writing failed.
    bool updateLaunchers(const std::function<void(ClaudeCodeIntegration::LauncherSettings &)> &edit);
    // Edits the schedule; an absent account becomes the first Claude account.
    void updateAutoStart(const std::function<void(ClaudeCodeIntegration::AutoStartSettings &)> &edit);
    // Whether the auto-start account's plan reports a 5-hour window; none when unknown.
    std::optional<bool> autoStartAccountHasSessionWindow() const;

    // ---- History -----------------------------------------------------------

    // "<account name> · <metric title>"; "Removed account" for an unknown account.
    QString seriesName(const UsageCore::MetricRef &ref) const;
    // The account part of seriesName(): its name, or "Removed account".
    QString seriesAccountName(const UsageCore::MetricRef &ref) const;
    QCoro::Task<QList<UsageCore::MetricRef>> historySeries();
    QCoro::Task<QList<UsageEngine::UsageSample>> samples(UsageCore::MetricRef ref, UsageCore::Timestamp since);
    // Exports one series (or every one) through the save panel. Never throws.
    QCoro::Task<> exportHistory(ExportFormat format, std::optional<UsageCore::MetricRef> ref);
    // "Tallybird history 2026-03-05.csv" for the local date of `now`.
    static QString proposedExportName(ExportFormat format, UsageCore::Timestamp now);

    // Paths in use (for the shell and tests).
    QString statuslineCachePath() const { return m_cachePath; }
    QString activeFilePath() const { return m_activeFilePath; }
    UsageCore::Timestamp now() const { return m_clock->now(); }

Q_SIGNALS:
    void settingsChanged();
    void layoutChanged();
    void shortcutsChanged();
    void launchAtLoginChanged();
    void launchAtLoginNeedsApprovalChanged();
    void rejectedShortcutsChanged();
    void isSigningInChanged();
    void signingInProviderChanged();
    void isWaitingForKeyringChanged();
    void notificationPermissionChanged();
    void claudeCodeChanged();
    void statuslineStatusChanged();
    void claudeCodeErrorChanged();
    void hasLeftoverHooksChanged();
    void autoStartStatusChanged();
    void isAutoStartingChanged();
    void saveProblemsChanged();

private:
    void setClaudeCodeError(const std::optional<QString> &text);
    void setStatuslineStatus(const ClaudeCodeIntegration::StatuslineStatus &status);
    void setHasLeftoverHooks(bool present);
    void setNotificationPermission(Notifier::Permission permission);
    void claudeCodeEdited();
    void notifyClaudeCode();
    void replaceInstall(const ClaudeCodeIntegration::ClaudeCodeState::StatuslineInstall &record);
    std::optional<UsageCore::MetricReading> readingOf(const UsageCore::MetricRef &ref) const;
    QString exportAccountName(const UsageCore::AccountID &id) const;
    HistoryExportPanel &exportPanel();

    UsageEngine::UsageStore *m_store;
    UsageEngine::AppSettings m_settings;
    MenuBarUI::MenuBarLayout m_layout;
    Shortcuts::ShortcutSettings m_shortcuts;
    bool m_launchAtLogin = false;
    bool m_launchAtLoginNeedsApproval = false;
    QSet<Shortcuts::KeyCombo> m_rejectedShortcuts;
    bool m_shortcutsNeedX11 = false;
    bool m_isSigningIn = false;
    std::optional<UsageCore::ProviderID> m_signingInProvider;
    bool m_isWaitingForKeyring = false;
    Notifier::Permission m_notificationPermission = Notifier::Permission::unknown;
    ClaudeCodeIntegration::ClaudeCodeState m_claudeCode;
    ClaudeCodeIntegration::StatuslineStatus m_statuslineStatus;
    std::optional<QString> m_claudeCodeError;
    bool m_hasLeftoverHooks = false;
    std::optional<QString> m_autoStartStatus;
    bool m_isAutoStarting = false;
    QHash<SavedDocument, QString> m_saveProblems;

    std::shared_ptr<Platform::LoginItem> m_loginItem;
    std::shared_ptr<const UsageCore::Clock> m_clock;
    std::shared_ptr<HistoryExportPanel> m_exportPanel;
    QString m_cachePath;
    QString m_activeFilePath;
    Platform::Sounds m_sounds;
};

} // namespace AppUI
