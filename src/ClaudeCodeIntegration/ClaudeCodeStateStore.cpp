/*
 * Moves the state between memory and its file, and remembers from load() to save() whether the
 * file holds something the loaded state lost. Call load() before the first save(): without it the
 * flag is unset, and an existing damaged file is overwritten with no copy kept.
 */
#include "ClaudeCodeIntegration/ClaudeCodeStateStore.h"

#include "UsageCore/Error.h"
#include "UsageCore/Log.h"

namespace ClaudeCodeIntegration {

ClaudeCodeStateStore::ClaudeCodeStateStore()
    : m_store(Persistence::JSONFileStore::named(fileName(), version))
{
}

ClaudeCodeStateStore::ClaudeCodeStateStore(Persistence::JSONFileStore store) : m_store(std::move(store)) {}

ClaudeCodeState ClaudeCodeStateStore::load()
{
    // Each load judges the file afresh, so an earlier bad read doesn't cause a needless copy.
    m_keepBeforeSave = false;
    try {
        const auto json = m_store.loadJson();
        if (!json)
            return ClaudeCodeState();
        bool lossy = false;
        ClaudeCodeState state = ClaudeCodeState::fromJson(*json, &lossy);
        if (lossy) {
            m_keepBeforeSave = true;
            qCInfo(UsageCore::lcApp()).noquote()
                << QStringLiteral("Some settings in %1 could not be read; it will be kept before it is saved again.")
                       .arg(m_store.path());
        }
        return state;
    } catch (const UsageCore::Error &error) {
        m_keepBeforeSave = true;
        qCWarning(UsageCore::lcApp()).noquote()
            << QStringLiteral("Loading %1 failed: %2").arg(m_store.path(), error.description());
        return ClaudeCodeState();
    }
}

void ClaudeCodeStateStore::save(const ClaudeCodeState &state, UsageCore::Timestamp now)
{
    // Encode first: a state that can't be written must not move the old
    // file aside for nothing.
    const QJsonObject json = state.toJson();
    if (m_keepBeforeSave) {
        m_store.keepUnreadable(now);
        // Cleared only once the copy succeeded, so a failure above is tried again at the next
        // save. If the write below fails, the raw content has already been kept.
        m_keepBeforeSave = false;
    }
    m_store.saveJson(json);
}

} // namespace ClaudeCodeIntegration
