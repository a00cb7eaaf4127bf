#pragma once

#include "ClaudeCodeIntegration/ClaudeCodeState.h"
#include "ClaudeCodeIntegration/StatuslineStatus.h"
#include "UsageCore/Timestamp.h"

#include <QJsonValue>
#include <QString>
#include <QTimeZone>

#include <optional>

// Puts the status line into a Claude Code configuration folder and takes it
// out again, remembering and restoring a status line the user had before.
// Folder and cache arguments are absolute paths; a folder that is empty,
// relative or holds a control character is refused (FolderPathError) before
// anything is written.
namespace ClaudeCodeIntegration::StatuslineInstaller {

struct InstallResult {
    ClaudeCodeState::StatuslineInstall record;
    // The settings.json backup made, if any.
    std::optional<QString> backup;
};

// Never fails: an unreadable settings file reads as notInstalled.
StatuslineStatus status(const QString &configDirectory, const QString &cachePath);

// Writes the script (mode 0755), then points "statusLine" at it, keeping a
// foreign value in the record, then removes former scripts not in use.
// Throws FolderPathError, FileError or ClaudeSettingsFile::Failure.
InstallResult install(const QString &configDirectory, const QString &cachePath, UsageCore::Timestamp now,
                      const QTimeZone &zone = QTimeZone::systemTimeZone());

// Puts the remembered value back (or removes "statusLine") when the current
// one is ours, then deletes the script and unused former scripts. Returns
// the settings.json backup made, if any. Throws as install(); nothing is
// deleted when the settings edit fails.
std::optional<QString> uninstall(const ClaudeCodeState::StatuslineInstall &record, UsageCore::Timestamp now,
                                 const QTimeZone &zone = QTimeZone::systemTimeZone());

// Rewrites the former product's script when the settings still run it and
// its text is not current. Never fails; true when it was rewritten.
bool refreshLegacyScript(const QString &configDirectory, const QString &cachePath);

// The remembered text of a foreign "statusLine" value: compact JSON with
// sorted keys and escaped slashes. A scalar is written as its own JSON text.
QString rememberedText(const QJsonValue &value);
// The value of a remembered text, or none when it does not parse.
std::optional<QJsonValue> parseRemembered(const QString &text);

} // namespace ClaudeCodeIntegration::StatuslineInstaller
