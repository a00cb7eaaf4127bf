// The Claude Code side of the root: its state document and the status-line
// cache that the generated status-line script reads.
#include "root/CompositionRoot.h"

#include "Persistence/FileError.h"

#include "AppUI/Settings/SettingsModel.h"
#include "ClaudeCodeIntegration/Statusline.h"
#include "Persistence/AppPaths.h"
#include "Persistence/AtomicWrite.h"
#include "UsageCore/Error.h"
#include "UsageCore/Log.h"

namespace App {

// Keeps the Claude Code state in step between memory, the settings model and disk, and writes the
// status-line cache from it. A change enters through claudeCodeChanged(), which saves it and then
// forgets the last cache write, so writeStatuslineCache() cannot skip the next one. The readings
// shown are the state's own list when one is set, even an empty one, and otherwise all those of
// the menu-bar layout.
QList<UsageCore::MetricRef> CompositionRoot::statuslineRefs() const
{
    return m_claudeCode.statusline.refs.value_or(m_layout.allRefs());
}

void CompositionRoot::claudeCodeChanged(const ClaudeCodeIntegration::ClaudeCodeState &state)
{
    m_claudeCode = state;
    if (m_settingsModel)
        m_settingsModel->setClaudeCode(m_claudeCode);
    try {
        m_claudeCodeFile.save(m_claudeCode, now());
        m_claudeCodeWaiting.reset();
        m_claudeCodeFailure.reset();
    } catch (const UsageCore::Error &error) {
        qCWarning(UsageCore::lcApp).noquote()
            << QStringLiteral("Saving Claude Code state failed: %1").arg(error.description());
        // The state in memory stays the new one; this copy marks it as unsaved for retrySaves().
        m_claudeCodeWaiting = m_claudeCode;
        const auto *file = dynamic_cast<const Persistence::FileError *>(&error);
        m_claudeCodeFailure = file && !file->reason().isEmpty() ? file->reason() : error.description();
    }
    showSaveProblems();
    m_lastStatuslineWrite.reset();
    writeStatuslineCache();
}

void CompositionRoot::writeStatuslineCache()
{
    namespace Statusline = ClaudeCodeIntegration::Statusline;
    // Only while the status line is installed somewhere.
    if (m_claudeCode.statuslineInstalls.isEmpty())
        return;
    const UsageCore::Timestamp at = now();
    const auto &options = m_claudeCode.statusline;
    const QString line = Statusline::line(*m_store, statuslineRefs(), options, at);
    const QString key = line + QLatin1Char('|') + (options.showsModel ? QLatin1String("true") : QLatin1String("false"))
        + QLatin1Char('|') + (options.showsEffort ? QLatin1String("true") : QLatin1String("false"));
    // The same content is written again only once it is 300 seconds old: after a write at 1000, a
    // call at 1200 returns here, while one at 1300 writes, renewing the time stored in the file.
    if (m_lastStatuslineWrite && m_lastStatuslineWrite->contents == key
        && at - m_lastStatuslineWrite->at < statuslineRewriteAge)
        return;
    const QString text = Statusline::cacheContents(line, options.showsModel, options.showsEffort, at);
    try {
        Persistence::AppPaths::ensureDirectory(m_dataFolder);
        Persistence::writeFileAtomically(statuslineCachePath(), text.toUtf8(), Persistence::NewFileMode::ownerOnly);
        // Remembered only after a successful write, so a failed one is tried again on the next
        // call.
        m_lastStatuslineWrite = StatuslineWrite{key, at};
    } catch (const UsageCore::Error &error) {
        qCWarning(UsageCore::lcApp).noquote()
            << QStringLiteral("Writing the status line cache failed: %1").arg(error.description());
    }
}

} // namespace App
