#pragma once

#include <QString>

namespace ClaudeCodeIntegration {

// The state of the status line in one Claude Code configuration folder.
struct StatuslineStatus {
    enum class Kind {
        // "statusLine" holds someone else's status line (see command).
        other,
        // No "statusLine", or no readable settings file.
        notInstalled,
        // Ours and current.
        installed,
        // Ours (current or former script name) but not current.
        needsUpdate,
    };

    Kind kind = Kind::notInstalled;
    // For `other`: the foreign "command", or "a custom status line".
    QString command;

    static StatuslineStatus other(QString command) { return {Kind::other, std::move(command)}; }
    static StatuslineStatus notInstalled() { return {Kind::notInstalled, {}}; }
    static StatuslineStatus installed() { return {Kind::installed, {}}; }
    static StatuslineStatus needsUpdate() { return {Kind::needsUpdate, {}}; }

    friend bool operator==(const StatuslineStatus &, const StatuslineStatus &) = default;
};

} // namespace ClaudeCodeIntegration
