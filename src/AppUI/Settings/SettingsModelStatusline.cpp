// Status line and leftover hook operations of the settings model.
#include "AppUI/Settings/SettingsModel.h"

#include "AppUI/Settings/SettingsModelSupport.h"

#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "ClaudeCodeIntegration/Launchers.h"
#include "ClaudeCodeIntegration/LegacyHooks.h"
#include "ClaudeCodeIntegration/Statusline.h"
#include "ClaudeCodeIntegration/StatuslineInstaller.h"
#include "UsageCore/Error.h"
#include "UsageCore/Log.h"

#include <QSet>

namespace AppUI {

using ClaudeCodeIntegration::ClaudeCodeState;
using ClaudeCodeIntegration::StatuslineStatus;
namespace Installer = ClaudeCodeIntegration::StatuslineInstaller;

namespace SettingsModelSupport {

// An outdated status line (needsUpdate) counts as in use too, which lets updateStatuslineInstalls
// pick it up and install over it.
bool statuslineInUse(const StatuslineStatus &status)
{
    return status.kind == StatuslineStatus::Kind::installed || status.kind == StatuslineStatus::Kind::needsUpdate;
}

} // namespace SettingsModelSupport

using SettingsModelSupport::errorText;

namespace {

bool inUse(const StatuslineStatus &status)
{
    return SettingsModelSupport::statuslineInUse(status);
}

} // namespace

QString SettingsModel::statuslineConfigDirectory() const
{
    return ClaudeCodeIntegration::ClaudeSettingsFile::defaultConfigDirectory();
}

// The test is whether a selection is present, not whether it has entries: a present but empty list
// is returned as it is. With no selection, all refs of the layout stand in.
QList<UsageCore::MetricRef> SettingsModel::statuslineRefs() const
{
    if (m_claudeCode.statusline.refs)
        return *m_claudeCode.statusline.refs;
    return m_layout.allRefs();
}

// Built from the options held in the model, so an edit made through updateStatusline shows here
// without an install.
QString SettingsModel::statuslinePreview(UsageCore::Timestamp now) const
{
    const QString line = ClaudeCodeIntegration::Statusline::line(*m_store, statuslineRefs(),
                                                                  m_claudeCode.statusline, now);
    return ClaudeCodeIntegration::Statusline::plain(line);
}

// The callback changes the options in place, before they are marked as edited and listeners are
// told. It must not be empty, as calling an empty std::function throws.
void SettingsModel::updateStatusline(const std::function<void(ClaudeCodeIntegration::StatuslineOptions &)> &edit)
{
    edit(m_claudeCode.statusline);
    claudeCodeEdited();
    notifyClaudeCode();
}

void SettingsModel::refreshStatuslineStatus()
{
    setStatuslineStatus(Installer::status(statuslineConfigDirectory(), m_cachePath));
}

// Removing before appending leaves one record per folder, with the newest last. The argument must
// not refer to an element of statuslineInstalls, because removeIf could destroy it before the
// append. Notifying is left to the callers, so a loop over several folders can notify once.
void SettingsModel::replaceInstall(const ClaudeCodeState::StatuslineInstall &record)
{
    m_claudeCode.statuslineInstalls.removeIf(
        [&](const ClaudeCodeState::StatuslineInstall &r) { return r.configDirectory == record.configDirectory; });
    m_claudeCode.statuslineInstalls.append(record);
    claudeCodeEdited();
}

void SettingsModel::installStatusline()
{
    setClaudeCodeError(std::nullopt);
    try {
        ClaudeCodeState::StatuslineInstall record =
            Installer::install(statuslineConfigDirectory(), m_cachePath, now()).record;
        // An install may report no previous status line although the folder's older record holds
        // one. It is copied over before replaceInstall drops that record; otherwise the value to
        // restore would be lost. For example, a record for folder A with previous value X and a
        // new one with none give a new record for A with X.
        if (!record.previousStatusLine) {
            for (const auto &existing : m_claudeCode.statuslineInstalls) {
                if (existing.configDirectory == record.configDirectory) {
                    record.previousStatusLine = existing.previousStatusLine;
                    break;
                }
            }
        }
        replaceInstall(record);
        notifyClaudeCode();
    } catch (...) {
        setClaudeCodeError(errorText(std::current_exception()));
    }
    // Runs after success and failure alike, so the status shown comes from the folder and not from
    // the assumed outcome.
    refreshStatuslineStatus();
}

namespace {

// The recorded installs, then the default folder when it has no record.
QList<ClaudeCodeState::StatuslineInstall> installTargets(const ClaudeCodeState &state, const QString &defaultFolder)
{
    // Works on a copy, which lets callers change the model's own list while they loop over the
    // result. With records for A and B and default folder D the targets are A, B, D; with records
    // for A and D they stay A, D.
    QList<ClaudeCodeState::StatuslineInstall> targets = state.statuslineInstalls;
    const bool hasDefault = std::any_of(targets.begin(), targets.end(), [&](const auto &r) {
        return r.configDirectory == defaultFolder;
    });
    if (!hasDefault)
        targets.append({defaultFolder, std::nullopt});
    return targets;
}

} // namespace

void SettingsModel::uninstallStatusline()
{
    setClaudeCodeError(std::nullopt);
    for (const auto &target : installTargets(m_claudeCode, statuslineConfigDirectory())) {
        // The try sits inside the loop so that a folder that fails doesn't keep the following ones
        // from being uninstalled.
        try {
            Installer::uninstall(target, now());
            // Reached only when uninstall didn't throw. A failed folder keeps its record, along
            // with its previous status line, for another attempt.
            m_claudeCode.statuslineInstalls.removeIf(
                [&](const auto &r) { return r.configDirectory == target.configDirectory; });
            claudeCodeEdited();
        } catch (...) {
            setClaudeCodeError(errorText(std::current_exception()));
        }
    }
    notifyClaudeCode();
    refreshStatuslineStatus();
}

void SettingsModel::updateStatuslineInstalls()
{
    setClaudeCodeError(std::nullopt);
    for (const auto &target : installTargets(m_claudeCode, statuslineConfigDirectory())) {
        // Folders without our status line are left alone. This matters for the default folder,
        // which installTargets adds even without a record: an update must not turn into a first
        // install there.
        if (!inUse(Installer::status(target.configDirectory, m_cachePath)))
            continue;
        try {
            ClaudeCodeState::StatuslineInstall record =
                Installer::install(target.configDirectory, m_cachePath, now()).record;
            // The target is a copy taken before the loop, so its previous status line is still at
            // hand when the new record has none.
            if (!record.previousStatusLine)
                record.previousStatusLine = target.previousStatusLine;
            replaceInstall(record);
        } catch (...) {
            setClaudeCodeError(errorText(std::current_exception()));
        }
    }
    notifyClaudeCode();
    refreshStatuslineStatus();
}

// Candidates are the recorded folders, then the default folder, then those of the launchers, with
// the later two groups added only if not listed yet. The result keeps that order and drops folders
// where no hooks are present.
QStringList SettingsModel::leftoverHookDirectories() const
{
    QStringList candidates = m_claudeCode.hookInstalls;
    auto addOnce = [&candidates](const QString &path) {
        if (!candidates.contains(path))
            candidates.append(path);
    };
    addOnce(statuslineConfigDirectory());
    for (const auto &launcher : m_claudeCode.launchers.launchers)
        addOnce(launcher.configDirectory);
    QStringList present;
    for (const QString &path : candidates) {
        if (ClaudeCodeIntegration::LegacyHooks::isPresent(path))
            present.append(path);
    }
    return present;
}

void SettingsModel::refreshLeftoverHooks()
{
    const bool present = !leftoverHookDirectories().isEmpty();
    setHasLeftoverHooks(present);
    // Records are dropped only once no candidate folder has hooks left. The check for an empty
    // list avoids an edit and a notification when there is nothing to clear.
    if (!present && !m_claudeCode.hookInstalls.isEmpty()) {
        m_claudeCode.hookInstalls.clear();
        claudeCodeEdited();
        notifyClaudeCode();
    }
}

void SettingsModel::removeLeftoverHooks()
{
    setClaudeCodeError(std::nullopt);
    for (const QString &folder : leftoverHookDirectories()) {
        try {
            ClaudeCodeIntegration::LegacyHooks::remove(folder, now());
        } catch (...) {
            setClaudeCodeError(errorText(std::current_exception()));
        }
    }
    // Searched again after the removals, so folders whose removal failed remain recorded and those
    // now free of hooks drop out.
    m_claudeCode.hookInstalls = leftoverHookDirectories();
    claudeCodeEdited();
    notifyClaudeCode();
    refreshLeftoverHooks();
}

void SettingsModel::refreshGeneratedScripts()
{
    QStringList folders;
    for (const auto &record : m_claudeCode.statuslineInstalls) {
        if (!folders.contains(record.configDirectory))
            folders.append(record.configDirectory);
    }
    // The default folder is included even without an install record, and once at most.
    if (!folders.contains(statuslineConfigDirectory()))
        folders.append(statuslineConfigDirectory());
    for (const QString &folder : folders)
        Installer::refreshLegacyScript(folder, m_cachePath);

    const auto &launchers = m_claudeCode.launchers;
    if (ClaudeCodeIntegration::Launchers::needsUpkeep(launchers, m_activeFilePath)) {
        try {
            // The current launchers are passed for both arguments, since this call carries no
            // change to them.
            ClaudeCodeIntegration::Launchers::sync(launchers, launchers, m_activeFilePath);
            ClaudeCodeIntegration::Launchers::writeActive(launchers, m_activeFilePath);
        } catch (...) {
            // A failure here goes to the log and leaves the settings error untouched, unlike in
            // the install and removal methods.
            qCWarning(UsageCore::lcSettings()).noquote()
                << QStringLiteral("Rewriting launchers failed: %1").arg(errorText(std::current_exception()));
        }
    }
    refreshStatuslineStatus();
}

} // namespace AppUI
