/*
 * Holds the state behind the settings window and passes each edit on to the application. An edit
 * such as update() changes a copy, stores it through a setter that signals only a real change, and
 * then calls a callback like onSettingsChange with the result. Plain setters such as setSettings()
 * emit a signal but call no callback, so the application can push state in without getting it back
 * as a user edit. Accounts are different: they are read from the store, edited as a copy and
 * handed to onAccountsChange, and no copy of them is kept here.
 */
#include "AppUI/Settings/SettingsModel.h"

#include "AppUI/Settings/HistoryExportPanel.h"
#include "ClaudeCodeIntegration/Launchers.h"
#include "ClaudeCodeIntegration/Statusline.h"
#include "Platform/LoginItem.h"
#include "UsageCore/Log.h"

#include <QPointer>
#include <QThread>
#include <QCoreApplication>
#include <algorithm>

namespace AppUI {

using UsageEngine::Account;
using UsageEngine::AccountList;

namespace {

// Stands in until a real permission check is set, so that awaiting the default onRefreshPermission
// finishes with an answer.
QCoro::Task<Notifier::Permission> unknownPermission()
{
    co_return Notifier::Permission::unknown;
}

} // namespace

QString SettingsModel::rawValue(ExportFormat format)
{
    return format == ExportFormat::csv ? QStringLiteral("csv") : QStringLiteral("json");
}

SettingsModel::SettingsModel(UsageEngine::UsageStore *store, UsageEngine::AppSettings settings,
                             MenuBarUI::MenuBarLayout layout, Shortcuts::ShortcutSettings shortcuts,
                             Services services, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_settings(std::move(settings)),
      m_layout(std::move(layout)),
      m_shortcuts(std::move(shortcuts)),
      m_loginItem(std::move(services.loginItem)),
      m_clock(std::move(services.clock)),
      m_exportPanel(std::move(services.exportPanel)),
      m_cachePath(std::move(services.statuslineCachePath)),
      m_activeFilePath(std::move(services.activeFilePath)),
      m_sounds(services.sounds ? std::move(*services.sounds) : Platform::Sounds())
{
    Q_ASSERT(m_store);
    // Services left empty get their real implementations and paths here; this has to come before
    // m_loginItem is read at the end of the constructor.
    if (!m_loginItem)
        m_loginItem = std::make_shared<Platform::XdgLoginItem>();
    if (!m_clock)
        m_clock = std::make_shared<UsageCore::SystemClock>();
    if (m_cachePath.isEmpty())
        m_cachePath = ClaudeCodeIntegration::Statusline::defaultCacheURL();
    if (m_activeFilePath.isEmpty())
        m_activeFilePath = ClaudeCodeIntegration::Launchers::defaultActiveFile();

    // The callbacks start as functions that do nothing, so the model works before its owner
    // connects them. The calls below still test them, since an owner may also assign an empty
    // function.
    onSettingsChange = [](const UsageEngine::AppSettings &) {};
    onLayoutChange = [](const MenuBarUI::MenuBarLayout &) {};
    onShortcutsChange = [](const Shortcuts::ShortcutSettings &) {};
    onAccountsChange = [](const AccountList &) {};
    onSignIn = [](UsageCore::ProviderID) {};
    onSignInAgain = [](UsageCore::ProviderID, const UsageCore::AccountID &) {};
    onCancelSignIn = [] {};
    onSignOut = [](const UsageCore::AccountID &) {};
    onTestNotification = [] {};
    onRefreshPermission = [] { return unknownPermission(); };
    onClaudeCodeChange = [](const ClaudeCodeIntegration::ClaudeCodeState &) {};
    onRunAutoStart = [] {};

    // Set directly, without signals: nothing can be connected to the object while it is being
    // constructed.
    m_launchAtLogin = m_loginItem->isEnabled();
    m_launchAtLoginNeedsApproval = m_loginItem->needsApproval();
}

SettingsModel::~SettingsModel() = default;

// ---- Observed fields -------------------------------------------------------

void SettingsModel::setSettings(const UsageEngine::AppSettings &settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    Q_EMIT settingsChanged();
}

void SettingsModel::setLayout(const MenuBarUI::MenuBarLayout &layout)
{
    if (m_layout == layout)
        return;
    m_layout = layout;
    Q_EMIT layoutChanged();
}

void SettingsModel::setShortcuts(const Shortcuts::ShortcutSettings &shortcuts)
{
    if (m_shortcuts == shortcuts)
        return;
    m_shortcuts = shortcuts;
    Q_EMIT shortcutsChanged();
}

void SettingsModel::setRejectedShortcuts(const QSet<Shortcuts::KeyCombo> &combos)
{
    if (m_rejectedShortcuts == combos)
        return;
    m_rejectedShortcuts = combos;
    Q_EMIT rejectedShortcutsChanged();
}

void SettingsModel::setShortcutsNeedX11(bool needed)
{
    if (m_shortcutsNeedX11 == needed)
        return;
    m_shortcutsNeedX11 = needed;
    // Shares the signal of setRejectedShortcuts(), so a listener has to read both values when it
    // arrives.
    Q_EMIT rejectedShortcutsChanged();
}

void SettingsModel::setSigningIn(bool signingIn)
{
    if (m_isSigningIn == signingIn)
        return;
    m_isSigningIn = signingIn;
    Q_EMIT isSigningInChanged();
}

void SettingsModel::setSigningInProvider(std::optional<UsageCore::ProviderID> provider)
{
    if (m_signingInProvider == provider)
        return;
    m_signingInProvider = provider;
    Q_EMIT signingInProviderChanged();
}

void SettingsModel::setWaitingForKeyring(bool waiting)
{
    if (m_isWaitingForKeyring == waiting)
        return;
    m_isWaitingForKeyring = waiting;
    Q_EMIT isWaitingForKeyringChanged();
}

void SettingsModel::setNotificationPermission(Notifier::Permission permission)
{
    if (m_notificationPermission == permission)
        return;
    m_notificationPermission = permission;
    Q_EMIT notificationPermissionChanged();
}

void SettingsModel::setClaudeCode(const ClaudeCodeIntegration::ClaudeCodeState &state)
{
    if (m_claudeCode == state)
        return;
    m_claudeCode = state;
    Q_EMIT claudeCodeChanged();
}

// Edits the state in place and signals every time, without comparing old and new. It doesn't call
// onClaudeCodeChange; notifyClaudeCode() does that separately.
void SettingsModel::editClaudeCode(const std::function<void(ClaudeCodeIntegration::ClaudeCodeState &)> &edit)
{
    edit(m_claudeCode);
    Q_EMIT claudeCodeChanged();
}

void SettingsModel::claudeCodeEdited()
{
    Q_EMIT claudeCodeChanged();
}

// Hands the current state to the application; the observers of claudeCodeChanged() aren't told
// here.
void SettingsModel::notifyClaudeCode()
{
    if (onClaudeCodeChange)
        onClaudeCodeChange(m_claudeCode);
}

void SettingsModel::setStatuslineStatus(const ClaudeCodeIntegration::StatuslineStatus &status)
{
    if (m_statuslineStatus == status)
        return;
    m_statuslineStatus = status;
    Q_EMIT statuslineStatusChanged();
}

void SettingsModel::setClaudeCodeError(const std::optional<QString> &text)
{
    if (m_claudeCodeError == text)
        return;
    m_claudeCodeError = text;
    Q_EMIT claudeCodeErrorChanged();
}

void SettingsModel::setHasLeftoverHooks(bool present)
{
    if (m_hasLeftoverHooks == present)
        return;
    m_hasLeftoverHooks = present;
    Q_EMIT hasLeftoverHooksChanged();
}

void SettingsModel::setSaveProblem(SavedDocument document, const std::optional<QString> &text)
{
    // Problems are kept per document, so clearing one leaves the others in place. A missing text
    // removes the entry, and the signal is sent only when this document's text really differs.
    if (saveProblem(document) == text)
        return;
    if (text)
        m_saveProblems.insert(document, *text);
    else
        m_saveProblems.remove(document);
    Q_EMIT saveProblemsChanged();
}

void SettingsModel::setAutoStartStatus(const std::optional<QString> &status)
{
    if (m_autoStartStatus == status)
        return;
    m_autoStartStatus = status;
    Q_EMIT autoStartStatusChanged();
}

void SettingsModel::setAutoStarting(bool running)
{
    if (m_isAutoStarting == running)
        return;
    m_isAutoStarting = running;
    Q_EMIT isAutoStartingChanged();
}

// ---- Edits -----------------------------------------------------------------

void SettingsModel::update(const std::function<void(UsageEngine::AppSettings &)> &edit)
{
    // The edit runs on a copy, because changing m_settings directly would leave setSettings()
    // nothing to compare and the signal would be lost.
    UsageEngine::AppSettings edited = m_settings;
    edit(edited);
    setSettings(edited);
    // Called even when the edit changed nothing, unlike the signal. It gets the stored settings,
    // after listeners of settingsChanged() have run.
    if (onSettingsChange)
        onSettingsChange(m_settings);
}

// Wraps the edit in update(), so alert changes take the same path of signal and callback as other
// settings.
void SettingsModel::updateAlerts(const std::function<void(UsageEngine::AlertSettings &)> &edit)
{
    update([&](UsageEngine::AppSettings &settings) { edit(settings.alerts); });
}

void SettingsModel::addThreshold(double percent)
{
    updateAlerts([percent](UsageEngine::AlertSettings &alerts) {
        QList<double> values = alerts.thresholds;
        values.append(percent);
        // The new value is appended to a copy and the whole list goes through clean(), so what is
        // stored is what clean() returns and not the raw list.
        alerts.thresholds = UsageEngine::AlertSettings::clean(values);
    });
}

void SettingsModel::removeThreshold(double percent)
{
    updateAlerts([percent](UsageEngine::AlertSettings &alerts) {
        // Compares for exact equality, so the caller must pass a value as it stands in the list,
        // not one rounded for display. A value that isn't there removes nothing.
        alerts.thresholds.removeIf([percent](double value) { return value == percent; });
    });
}

void SettingsModel::updateLayout(const std::function<void(MenuBarUI::MenuBarLayout &)> &edit)
{
    // Same order as in update(): edit a copy, store and signal it, then tell the application.
    MenuBarUI::MenuBarLayout edited = m_layout;
    edit(edited);
    setLayout(edited);
    if (onLayoutChange)
        onLayoutChange(m_layout);
}

// `field` is a pointer to a member and selects which shortcut to change, so one method serves them
// all. A `combo` of none clears that shortcut.
void SettingsModel::setShortcut(std::optional<Shortcuts::KeyCombo> Shortcuts::ShortcutSettings::*field,
                                std::optional<Shortcuts::KeyCombo> combo)
{
    Shortcuts::ShortcutSettings edited = m_shortcuts;
    edited.*field = combo;
    setShortcuts(edited);
    if (onShortcutsChange)
        onShortcutsChange(m_shortcuts);
}

void SettingsModel::updateAccount(const UsageCore::AccountID &id, const std::function<void(Account &)> &edit)
{
    // A copy of the store's list: the edit doesn't reach the store from here, only through what
    // onAccountsChange does with the list. An unknown id returns without calling it.
    AccountList accounts = m_store->accounts();
    const auto found = std::find_if(accounts.begin(), accounts.end(), [&](const Account &a) { return a.id == id; });
    if (found == accounts.end())
        return;
    edit(*found);
    if (onAccountsChange)
        onAccountsChange(accounts);
}

// `destination` counts in the list as it was before the move, as a gap between rows: 0 is the
// front and the account count is the end. Moving positions 0 and 3 of A B C D E to destination 3
// gives before = B C, moved = A D, after = E, so the result is B C A D E.
void SettingsModel::moveAccounts(const QList<int> &positions, int destination)
{
    const AccountList accounts = m_store->accounts();
    const int count = int(accounts.size());
    QList<int> sorted = positions;
    // Sorting and removing duplicates makes the order of selection irrelevant, and positions
    // outside the list are dropped. The moved accounts keep their order among themselves because
    // the loop below walks the original list.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    sorted.removeIf([count](int p) { return p < 0 || p >= count; });
    destination = std::clamp(destination, 0, count);

    AccountList moved;
    AccountList before;
    AccountList after;
    for (int i = 0; i < count; ++i) {
        if (sorted.contains(i))
            moved.append(accounts[i]);
        else if (i < destination)
            before.append(accounts[i]);
        else
            after.append(accounts[i]);
    }
    // Called even when the order comes out unchanged; the three parts together hold each account
    // exactly once.
    if (onAccountsChange)
        onAccountsChange(before + moved + after);
}

// ---- Notification permission and login item --------------------------------

QCoro::Task<> SettingsModel::checkNotificationPermission()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // The model may be destroyed while the coroutine is suspended, so `this` must not be touched
    // after the wait until the guard has been checked.
    QPointer<SettingsModel> self(this);
    // The callback is copied into the coroutine, so it stays alive during the wait even if the
    // member is replaced or the model goes away.
    const auto ask = onRefreshPermission;
    Notifier::Permission permission = Notifier::Permission::unknown;
    if (ask)
        permission = co_await ask();
    if (!self)
        co_return;
    setNotificationPermission(permission);
}

void SettingsModel::setLaunchAtLogin(bool enabled)
{
    try {
        m_loginItem->setEnabled(enabled);
    } catch (const Platform::LoginItemError &error) {
        qCWarning(UsageCore::lcSettings()).noquote()
            << QStringLiteral("Launch at login: %1").arg(error.description());
    }
    // Reads the state back after success and failure alike, so the model shows what the login item
    // reports and not what was asked for.
    refreshLaunchAtLogin();
}

// Both values are read before any signal goes out, and each has its own signal, sent only when
// that value changed.
void SettingsModel::refreshLaunchAtLogin()
{
    const bool enabled = m_loginItem->isEnabled();
    const bool needsApproval = m_loginItem->needsApproval();
    if (m_launchAtLogin != enabled) {
        m_launchAtLogin = enabled;
        Q_EMIT launchAtLoginChanged();
    }
    if (m_launchAtLoginNeedsApproval != needsApproval) {
        m_launchAtLoginNeedsApproval = needsApproval;
        Q_EMIT launchAtLoginNeedsApprovalChanged();
    }
}

} // namespace AppUI
