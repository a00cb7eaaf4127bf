#pragma once

#include "UsageCore/Timestamp.h"

#include <QJsonObject>
#include <QString>
#include <QTimeZone>

#include <optional>

// Finds and removes what the former product's hook left in Claude Code
// configuration folders: "countwren-hook.sh" and its entries under "hooks"
// in settings.json.
namespace ClaudeCodeIntegration::LegacyHooks {

// "countwren-hook.sh"
QString scriptName();
// <data folder>/hook-endpoint.txt, deleted by the application at start.
QString endpointFile();

// The folder's settings.json registers the old hook. Never fails; an
// unreadable or non-object file registers nothing.
bool isPresent(const QString &configDirectory);

// Removes every registration of the old hook from the folder's
// settings.json (with a backup), then deletes the old script. Returns the
// backup's path, or none when settings.json was not rewritten. Throws
// FolderPathError or the settings edit's errors; the script then stays.
std::optional<QString> remove(const QString &configDirectory, UsageCore::Timestamp now,
                              const QTimeZone &zone = QTimeZone::systemTimeZone());

// The settings edit of remove(), on its own.
void removeEntries(QJsonObject &settings);

} // namespace ClaudeCodeIntegration::LegacyHooks
