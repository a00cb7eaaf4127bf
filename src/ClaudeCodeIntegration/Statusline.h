#pragma once

#include "ClaudeCodeIntegration/StatuslineOptions.h"
#include "UsageCore/MetricRef.h"
#include "UsageCore/Timestamp.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace UsageEngine {
class UsageStore;
}

// The Claude Code status line: the status text, the cache file the
// application keeps up to date ("statusline.txt"), the script Claude Code
// runs ("tallybird-statusline.sh") and the "statusLine" setting that points
// at it. Paths are plain absolute file paths.
namespace ClaudeCodeIntegration::Statusline {

// "tallybird-statusline.sh"
QString scriptName();
// Names written by the former product: "countwren-statusline.sh".
QStringList legacyScriptNames();
inline constexpr int scriptVersion = 2;
// The "refreshInterval" of the statusLine setting.
inline constexpr int refreshInterval = 10;
// <data folder>/statusline.txt
QString defaultCacheURL();

// The status text: for each ref with a reading, its label (the provider's
// name in front of the first ref of each provider run) and its value,
// joined with " · ". Windows show a percent, coloured with SGR codes when
// the options ask for it, and optionally the time to the reset; money shows
// its compact amount. Control characters of provider texts are removed
// (CR, LF and TAB become blanks) before any colour code is added.
// GUI thread (reads the store).
QString line(const UsageEngine::UsageStore &store, const QList<UsageCore::MetricRef> &refs,
             const StatuslineOptions &options, UsageCore::Timestamp now, const QLocale &locale = QLocale());

// The SGR colour code of a percent: "32", "33", "38;5;208" or "31".
QString colorCode(double usedPercent);

// The text without its ESC [ digits/semicolons m sequences.
QString plain(const QString &text);

// The four lines of the cache file: whole seconds of `now`, the line,
// "model" or nothing, "effort" or nothing; each ended by a line feed.
QString cacheContents(const QString &line, bool showsModel, bool showsEffort, UsageCore::Timestamp now);

// The complete /bin/sh script reading the cache at `cachePath`.
QString script(const QString &cachePath);

// {"command": <scriptPath, quoted when needed>, "padding": 0,
//  "refreshInterval": 10, "type": "command"}
QJsonObject statusLineSetting(const QString &scriptPath);

// The form of a script path in the "command" member: the path itself when
// it only holds A–Z a–z 0–9 _ . / @ % + = : , ~ -, else single-quoted.
QString commandForScript(const QString &scriptPath);

// A "statusLine" value that runs one of our scripts (current or former
// name): an object whose string "command" ends with "/" and the script name
// (a closing quote of the quoted form allowed).
bool isOurs(const std::optional<QJsonValue> &value);

// Ours, its command runs exactly `scriptPath`, "refreshInterval" is 10, and
// the file at `scriptPath` holds exactly script(cachePath).
bool isCurrent(const std::optional<QJsonValue> &value, const QString &scriptPath, const QString &cachePath);

} // namespace ClaudeCodeIntegration::Statusline
