// Launcher and auto-start operations of the settings model.
#include "AppUI/Settings/SettingsModel.h"

#include "AppUI/Settings/SettingsModelSupport.h"
#include "AppUI/Tr.h"
#include "ClaudeCodeIntegration/Launchers.h"
#include "ClaudeCodeIntegration/StatuslineInstaller.h"
#include "UsageCore/Log.h"

#include <QCoreApplication>

namespace AppUI {

using ClaudeCodeIntegration::Launcher;
using ClaudeCodeIntegration::LauncherSettings;
using SettingsModelSupport::errorText;
namespace Launchers = ClaudeCodeIntegration::Launchers;

// The order matters to callers: updateAutoStart() and autoStartAccountHasSessionWindow() both fall
// back to the first entry.
QList<UsageEngine::Account> SettingsModel::claudeAccounts() const
{
    QList<UsageEngine::Account> accounts;
    for (const UsageEngine::Account &account : m_store->accounts()) {
        if (account.provider == UsageCore::ProviderID::claude)
            accounts.append(account);
    }
    return accounts;
}

// Hands out a copy, so changing the result has no effect on the model; edits go through
// updateLaunchers().
std::optional<Launcher> SettingsModel::launcher(const UsageCore::AccountID &account) const
{
    for (const Launcher &launcher : m_claudeCode.launchers.launchers) {
        if (launcher.account == account)
            return launcher;
    }
    return std::nullopt;
}

bool SettingsModel::updateLaunchers(const std::function<void(LauncherSettings &)> &edit)
{
    // Clears the text of an earlier operation, so an error present afterwards belongs to this one.
    setClaudeCodeError(std::nullopt);
    // The edit works on a copy, and the model keeps the old value until the files are written.
    // Both versions go to apply(), which needs the old one to find obsolete scripts and to restore
    // them on failure.
    const LauncherSettings previous = m_claudeCode.launchers;
    LauncherSettings next = previous;
    edit(next);
    try {
        // New scripts and the active file first, obsolete scripts last; a
        // failure puts the previous scripts back.
        Launchers::apply(next, previous, m_activeFilePath);
    } catch (...) {
        setClaudeCodeError(errorText(std::current_exception()));
        return false;
    }
    m_claudeCode.launchers = next;
    claudeCodeEdited();

    // When the status line is in use, launchers with folders of their own get it too, so that it
    // also appears in sessions started through them.
    if (SettingsModelSupport::statuslineInUse(m_statuslineStatus)) {
        const QString defaultFolder = statuslineConfigDirectory();
        for (const Launcher &launcher : next.launchers) {
            if (launcher.configDirectory == defaultFolder)
                continue;
            const auto &installs = m_claudeCode.statuslineInstalls;
            // A folder that already has a record is skipped; otherwise each launcher edit would
            // install there again and append a second record.
            const bool recorded = std::any_of(installs.begin(), installs.end(), [&](const auto &record) {
                return record.configDirectory == launcher.configDirectory;
            });
            if (recorded)
                continue;
            // A failure here does not undo the launcher edit: the loop goes on with the next
            // folder and the method still returns true, with claudeCodeError holding the latest
            // failure.
            try {
                const auto result =
                    ClaudeCodeIntegration::StatuslineInstaller::install(launcher.configDirectory, m_cachePath, now());
                m_claudeCode.statuslineInstalls.append(result.record);
                claudeCodeEdited();
            } catch (...) {
                const QString text = errorText(std::current_exception());
                qCWarning(UsageCore::lcSettings()).noquote()
                    << QStringLiteral("Installing the status line for %1 failed: %2").arg(launcher.command, text);
                setClaudeCodeError(text);
            }
        }
    }
    // Comes after the loop, so the callback receives the launcher edit together with the new
    // install records.
    notifyClaudeCode();
    return true;
}

namespace {

// The nickname wins, then the first non-empty piece of the label around "@": "ann@work" gives
// "ann", "@work" gives "work", and "@" alone gives "account".
QString baseName(const UsageEngine::Account &account)
{
    if (account.nickname)
        return *account.nickname;
    for (const QString &piece : account.label.split(u'@')) {
        if (!piece.isEmpty())
            return piece;
    }
    return QStringLiteral("account");
}

} // namespace

void SettingsModel::addLauncher(const UsageEngine::Account &account)
{
    updateLaunchers([&account](LauncherSettings &settings) {
        // Collected from the copy being edited, so the suggested command can avoid the names
        // already in use.
        QStringList taken;
        for (const Launcher &launcher : settings.launchers)
            taken.append(launcher.command);
        const QString command = Launchers::suggestedCommand(baseName(account), taken);
        // The default folder when free, else ".<command>" in the home
        // folder, numbered while another launcher already uses it.
        const QString folder = Launchers::suggestedConfigDirectory(command, settings.launchers);
        settings.launchers.append(Launcher{account.id, command, folder});
        // The first launcher becomes the active one; later ones leave the choice alone.
        if (!settings.activeAccount)
            settings.activeAccount = account.id;
    });
}

bool SettingsModel::setActiveLauncher(const UsageCore::AccountID &account)
{
    return updateLaunchers([&account](LauncherSettings &settings) { settings.activeAccount = account; });
}

void SettingsModel::setAutoSwitch(bool enabled)
{
    updateLaunchers([enabled](LauncherSettings &settings) { settings.autoSwitch = enabled; });
}

void SettingsModel::removeLauncher(const UsageCore::AccountID &account)
{
    updateLaunchers([&account](LauncherSettings &settings) {
        settings.launchers.removeIf([&](const Launcher &launcher) { return launcher.account == account; });
        // The launcher is removed first, so first() can only name a remaining one. With A, B, C
        // and A active, removing A activates B, while removing C leaves A active. With none left
        // there is no active account.
        if (settings.activeAccount == account) {
            if (settings.launchers.isEmpty())
                settings.activeAccount.reset();
            else
                settings.activeAccount = settings.launchers.first().account;
        }
    });
}

void SettingsModel::renameLauncher(const UsageCore::AccountID &account, const QString &command)
{
    // Both name checks run before updateLaunchers(), so a refused name sets the error without
    // rewriting a script or calling the callback.
    if (!Launchers::isValidCommand(command)) {
        setClaudeCodeError(Launchers::Failure::invalidName(command).description());
        return;
    }
    for (const Launcher &launcher : m_claudeCode.launchers.launchers) {
        // The launcher's own entry is skipped, so keeping its present name is no conflict. The
        // comparison is case-sensitive: "Work" and "work" count as different.
        if (!(launcher.account == account) && launcher.command == command) {
            setClaudeCodeError(
                Tr::tr("Another launcher is already called %1.").arg(command));
            return;
        }
    }
    updateLaunchers([&](LauncherSettings &settings) {
        for (Launcher &launcher : settings.launchers) {
            // Only the command changes; the launcher keeps its folder. An account without a
            // launcher changes nothing, yet the scripts are still rewritten and the callback still
            // runs.
            if (launcher.account == account) {
                launcher.command = command;
                break;
            }
        }
    });
}

// Edits the model in place, unlike updateLaunchers(): no files are written here, so there is
// nothing to roll back.
void SettingsModel::updateAutoStart(const std::function<void(ClaudeCodeIntegration::AutoStartSettings &)> &edit)
{
    edit(m_claudeCode.autoStart);
    // Filled in after the edit, so an edit that clears the account gets the default as well.
    // Without a Claude account it stays empty.
    if (!m_claudeCode.autoStart.account) {
        const auto accounts = claudeAccounts();
        if (!accounts.isEmpty())
            m_claudeCode.autoStart.account = accounts.first().id;
    }
    claudeCodeEdited();
    notifyClaudeCode();
}

// Uses the same fallback as updateAutoStart(), but only for this answer: the stored schedule is
// not changed.
std::optional<bool> SettingsModel::autoStartAccountHasSessionWindow() const
{
    const auto accounts = claudeAccounts();
    std::optional<UsageCore::AccountID> account;
    const auto &configured = m_claudeCode.autoStart.account;
    // An account that is no longer signed in counts as none.
    if (configured && std::any_of(accounts.begin(), accounts.end(),
                                  [&](const UsageEngine::Account &a) { return a.id == *configured; }))
        account = configured;
    else if (!accounts.isEmpty())
        account = accounts.first().id;
    if (!account)
        return std::nullopt;
    const auto &snapshots = m_store->snapshots();
    const auto found = snapshots.constFind(*account);
    if (found == snapshots.constEnd())
        return std::nullopt;
    // False means a snapshot exists but has no session reading. Without an account or a snapshot
    // the answer is none, so callers must not treat none as false.
    return (*found)[UsageCore::MetricID::claudeSession()].has_value();
}

} // namespace AppUI
