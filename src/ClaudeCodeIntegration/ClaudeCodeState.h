#pragma once

#include "ClaudeCodeIntegration/AutoStartSettings.h"
#include "ClaudeCodeIntegration/LauncherSettings.h"
#include "ClaudeCodeIntegration/StatuslineOptions.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ClaudeCodeIntegration {

// Everything the application remembers about its work with Claude Code,
// kept in "claude-code.json" in the data folder (see ClaudeCodeStateStore).
struct ClaudeCodeState {
    // One configuration folder into which the status line was installed.
    struct StatuslineInstall {
        QString configDirectory;
        // Compact JSON of the foreign "statusLine" value this install
        // replaced, when there was one.
        std::optional<QString> previousStatusLine;

        // "configDirectory", "previousStatusLine" only when present.
        QJsonObject toJson() const;
        // Strict. Throws DecodingError.
        static StatuslineInstall fromJson(const QJsonValue &value);

        friend bool operator==(const StatuslineInstall &, const StatuslineInstall &) = default;
    };

    StatuslineOptions statusline;
    QList<StatuslineInstall> statuslineInstalls;
    LauncherSettings launchers;
    // Configuration folders that may still hold the former product's hook.
    QStringList hookInstalls;
    AutoStartSettings autoStart;

    // Throws EncodingError (see AutoStartSettings::toJson).
    QJsonObject toJson() const;
    // Lenient, key by key: a missing, null or unreadable key keeps its
    // default. Throws DecodingError only when the value is not an object.
    // `lossy` (when given) is set to true when any present value, at any
    // level, could not be read and was replaced by a default.
    static ClaudeCodeState fromJson(const QJsonValue &value, bool *lossy = nullptr);

    friend bool operator==(const ClaudeCodeState &, const ClaudeCodeState &) = default;
};

} // namespace ClaudeCodeIntegration
