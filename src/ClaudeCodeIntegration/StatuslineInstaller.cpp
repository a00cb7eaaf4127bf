/*
 * Installs, reports on and removes the status line of a configuration folder. install() puts the
 * script in place before settings.json names it and returns a record with the foreign value it
 * replaced; uninstall() takes such a record, restores the value and only then deletes the script.
 * Script files are overwritten or deleted only after a marker check shows them to be ours.
 * refreshLegacyScript() serves folders whose settings still run the former script.
 */
#include "ClaudeCodeIntegration/StatuslineInstaller.h"

#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "ClaudeCodeIntegration/FolderPath.h"
#include "ClaudeCodeIntegration/Statusline.h"
#include "ClaudeCodeIntegration/Tr.h"
#include "Persistence/AtomicWrite.h"
#include "UsageCore/Error.h"
#include "UsageCore/Json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ClaudeCodeIntegration::StatuslineInstaller {

namespace {

const QString statusLineKey = QStringLiteral("statusLine");

QString scriptPath(const QString &configDirectory, const QString &name)
{
    return configDirectory + u'/' + name;
}

QJsonObject readOrEmpty(const QString &configDirectory)
{
    // A read error turns into an empty object, so callers see a folder without a status line
    // instead of a failure. The edits in install() and uninstall() do not start from this result
    // but from the object that update() passes in.
    try {
        return ClaudeSettingsFile::forConfigDirectory(configDirectory).read();
    } catch (const UsageCore::Error &) {
        return {};
    }
}

// Tells a missing key from one that is set to null: install() remembers a null as a foreign value,
// a missing key leaves nothing to remember.
std::optional<QJsonValue> member(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return std::nullopt;
    return it.value();
}

// The "command" string of the "statusLine" object, if any.
std::optional<QString> statusLineCommand(const QJsonObject &settings)
{
    const QJsonValue value = settings.value(statusLineKey);
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue command = value.toObject().value(u"command");
    if (!command.isString())
        return std::nullopt;
    return command.toString();
}

bool runsScript(const std::optional<QString> &command, const QString &path)
{
    // The command may hold the path bare or in the shell-quoted form; no command at all runs
    // nothing.
    return command && (*command == path || *command == FolderPath::shellQuoted(path));
}

// The markers stop before the version number, so a script written with another scriptVersion is
// still recognised.
const QStringList scriptMarkers = {QStringLiteral("# Tallybird status line for Claude Code"),
                                   QStringLiteral("# Countwren status line for Claude Code")};

bool isOurScript(const QString &path)
{
    return FolderPath::hasMarker(path, scriptMarkers);
}

// Deletes a script only when it is ours.
void removeOurScript(const QString &path)
{
    if (isOurScript(path))
        FolderPath::removeFile(path);
}

void removeLegacyScripts(const QString &configDirectory)
{
    // Read afresh, because the callers have just edited the file: a former script that the setting
    // runs at this point is kept.
    const auto command = statusLineCommand(readOrEmpty(configDirectory));
    for (const QString &name : Statusline::legacyScriptNames()) {
        const QString path = scriptPath(configDirectory, name);
        if (!runsScript(command, path))
            removeOurScript(path);
    }
}

} // namespace

QString rememberedText(const QJsonValue &value)
{
    if (value.isObject() || value.isArray())
        return QString::fromUtf8(UsageCore::Json::compact(value));
    // A bare value is written inside an array, then the brackets go.
    const QByteArray wrapped = UsageCore::Json::compact(QJsonArray{value});
    // For the value true the array is the six bytes "[true]", and the four in the middle remain.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

std::optional<QJsonValue> parseRemembered(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError) {
        if (document.isObject())
            return QJsonValue(document.object());
        if (document.isArray())
            return QJsonValue(document.array());
    }
    // A text that is no object or array gets a second try inside brackets, the reverse of
    // rememberedText(): "true" is parsed as "[true]". The size test refuses an empty text, which
    // gives no element, and "1,2", which gives two.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || !wrapped.isArray() || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().at(0);
}

StatuslineStatus status(const QString &configDirectory, const QString &cachePath)
{
    if (!FolderPath::isUsable(configDirectory))
        return StatuslineStatus::notInstalled();
    const QJsonObject settings = readOrEmpty(configDirectory);
    const auto value = member(settings, statusLineKey);
    if (!value)
        return StatuslineStatus::notInstalled();
    if (Statusline::isOurs(value)) {
        const QString script = scriptPath(configDirectory, Statusline::scriptName());
        // A former script name, another cache path or an altered script text all end in
        // needsUpdate, as isCurrent() compares the command, the interval and the file's contents.
        return Statusline::isCurrent(value, script, cachePath) ? StatuslineStatus::installed()
                                                               : StatuslineStatus::needsUpdate();
    }
    const QJsonValue command = value->isObject() ? value->toObject().value(u"command") : QJsonValue();
    if (command.isString())
        return StatuslineStatus::other(command.toString());
    return StatuslineStatus::other(Tr::tr("a custom status line"));
}

InstallResult install(const QString &configDirectory, const QString &cachePath, UsageCore::Timestamp now,
                      const QTimeZone &zone)
{
    FolderPath::require(configDirectory);
    FolderPath::create(configDirectory);
    const QString script = scriptPath(configDirectory, Statusline::scriptName());
    // A file of this name without our marker stops the install before it is overwritten and before
    // settings.json is touched.
    if (FolderPath::itemExists(script) && !isOurScript(script))
        throw ForeignFileError(script);
    // Script first, setting second: if writing or the mode change throws, settings.json does not
    // yet point at a script that cannot run.
    Persistence::writeFileAtomically(script, Statusline::script(cachePath).toUtf8());
    FolderPath::makeExecutable(script);

    // Filled only from a foreign value. On a reinstall over our own entry it stays empty, so the
    // new record does not repeat what an earlier one remembered.
    std::optional<QString> remembered;
    const auto backup = ClaudeSettingsFile::forConfigDirectory(configDirectory).update(
        now,
        [&](QJsonObject &settings) {
            const auto current = member(settings, statusLineKey);
            if (current && !Statusline::isOurs(current))
                remembered = rememberedText(*current);
            settings.insert(statusLineKey, Statusline::statusLineSetting(script));
        },
        zone);
    removeLegacyScripts(configDirectory);
    return {ClaudeCodeState::StatuslineInstall {configDirectory, remembered}, backup};
}

std::optional<QString> uninstall(const ClaudeCodeState::StatuslineInstall &record, UsageCore::Timestamp now,
                                 const QTimeZone &zone)
{
    const QString &configDirectory = record.configDirectory;
    FolderPath::require(configDirectory);
    const auto backup = ClaudeSettingsFile::forConfigDirectory(configDirectory).update(
        now,
        [&](QJsonObject &settings) {
            const auto current = member(settings, statusLineKey);
            // A status line set since the install is the user's: left alone.
            if (!current || !Statusline::isOurs(current))
                return;
            // A record without a remembered text and one whose text does not parse are treated
            // alike: the key is removed.
            const auto previous = record.previousStatusLine ? parseRemembered(*record.previousStatusLine)
                                                            : std::nullopt;
            if (previous)
                settings.insert(statusLineKey, *previous);
            else
                settings.remove(statusLineKey);
        },
        zone);
    // Reached also when the callback changed nothing, but not when update() throws, so a failed
    // edit leaves the scripts in place.
    removeOurScript(scriptPath(configDirectory, Statusline::scriptName()));
    removeLegacyScripts(configDirectory);
    return backup;
}

bool refreshLegacyScript(const QString &configDirectory, const QString &cachePath)
{
    if (!FolderPath::isUsable(configDirectory))
        return false;
    const auto command = statusLineCommand(readOrEmpty(configDirectory));
    // constFirst() requires legacyScriptNames() to hold at least one name; only the first is
    // refreshed here.
    const QString legacy = scriptPath(configDirectory, Statusline::legacyScriptNames().constFirst());
    if (!command || *command != legacy)
        return false;
    if (!FolderPath::itemExists(legacy))
        return false;
    // The former file name receives the current script text, so a setting that still names it gets
    // the present behaviour without an edit of settings.json.
    const QString text = Statusline::script(cachePath);
    const auto existing = FolderPath::readText(legacy);
    // Equal text returns before the write, so repeated calls leave the file alone and report true
    // only for a real rewrite.
    if (existing && *existing == text)
        return false;
    // Only a script of ours is rewritten.
    if (!isOurScript(legacy))
        return false;
    try {
        Persistence::writeFileAtomically(legacy, text.toUtf8());
    } catch (const UsageCore::Error &) {
        return false;
    }
    // The new text is already in place here, so a failed mode change is ignored and the call still
    // reports a rewrite.
    try {
        FolderPath::makeExecutable(legacy);
    } catch (const UsageCore::Error &) {
    }
    return true;
}

} // namespace ClaudeCodeIntegration::StatuslineInstaller
