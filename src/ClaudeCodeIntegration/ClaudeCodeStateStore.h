#pragma once

#include "ClaudeCodeIntegration/ClaudeCodeState.h"
#include "Persistence/JSONFileStore.h"
#include "UsageCore/Timestamp.h"

#include <QString>

namespace ClaudeCodeIntegration {

// Loads and saves the Claude Code state ("claude-code.json", version 1).
//
// A file that cannot be read at all, or in which any present key could not
// be read (so that saving would lose what it held), is kept as
// "claude-code.json.corrupt-<stamp>" just before the first save overwrites
// it; until then the file stays untouched.
class ClaudeCodeStateStore {
public:
    static QString fileName() { return QStringLiteral("claude-code.json"); }
    static constexpr int version = 1;

    // The file in the data folder.
    ClaudeCodeStateStore();
    explicit ClaudeCodeStateStore(Persistence::JSONFileStore store);

    const QString &path() const { return m_store.path(); }

    // The saved state: ClaudeCodeState() when the file is missing or cannot
    // be read; otherwise what the lenient reader makes of it. Logs a failure
    // (app); never throws.
    ClaudeCodeState load();

    // Writes the state. Before the first write after a load that lost
    // something, the raw file is kept aside (a failure to do so throws and
    // nothing is written). Throws FileError or EncodingError.
    void save(const ClaudeCodeState &state, UsageCore::Timestamp now);

    // The raw file still waits to be kept before the next save.
    bool keepsRawFileBeforeSaving() const { return m_keepBeforeSave; }

private:
    Persistence::JSONFileStore m_store;
    bool m_keepBeforeSave = false;
};

} // namespace ClaudeCodeIntegration
