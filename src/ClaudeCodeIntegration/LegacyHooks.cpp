/*
 * Detects and strips one old hook script from a configuration folder's settings.json. The walk
 * goes from "hooks" to its events, to the groups of an event and to the group's own "hooks" list,
 * where a command ending in the script's name is a match. remove() runs the read-only check first,
 * so a file without a match is not rewritten, then passes removeEntries() to the settings file's
 * update and deletes the script last.
 */
#include "ClaudeCodeIntegration/LegacyHooks.h"

#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "ClaudeCodeIntegration/FolderPath.h"
#include "Persistence/AppPaths.h"
#include "UsageCore/Error.h"

#include <QDir>
#include <QJsonArray>

namespace ClaudeCodeIntegration::LegacyHooks {

QString scriptName()
{
    return QStringLiteral("countwren-hook.sh");
}

QString endpointFile()
{
    return QDir(Persistence::AppPaths::supportDirectory()).filePath(QStringLiteral("hook-endpoint.txt"));
}

namespace {

const QString hooksKey = QStringLiteral("hooks");

bool isOldHook(const QJsonValue &entry)
{
    if (!entry.isObject())
        return false;
    const QJsonValue command = entry.toObject().value(u"command");
    // The slash makes the whole file name count: "/x/countwren-hook.sh" matches,
    // "/x/my-countwren-hook.sh" does not.
    return command.isString() && command.toString().endsWith(u'/' + scriptName());
}

// The event's groups when its value is a list of objects only.
std::optional<QJsonArray> groupsOf(const QJsonValue &event)
{
    if (!event.isArray())
        return std::nullopt;
    const QJsonArray groups = event.toArray();
    for (const QJsonValue &group : groups) {
        // One element that is no object rules out the whole event, so callers pass over it and
        // leave its value as it was.
        if (!group.isObject())
            return std::nullopt;
    }
    return groups;
}

} // namespace

bool isPresent(const QString &configDirectory)
{
    if (!FolderPath::isUsable(configDirectory))
        return false;
    QJsonObject settings;
    try {
        settings = ClaudeSettingsFile::forConfigDirectory(configDirectory).read();
    } catch (const UsageCore::Error &) {
        return false;
    }
    const QJsonValue hooks = settings.value(hooksKey);
    if (!hooks.isObject())
        return false;
    const QJsonObject events = hooks.toObject();
    for (auto event = events.constBegin(); event != events.constEnd(); ++event) {
        const auto groups = groupsOf(event.value());
        if (!groups)
            continue;
        for (const QJsonValue &group : *groups) {
            const QJsonValue entries = group.toObject().value(hooksKey);
            if (!entries.isArray())
                continue;
            for (const QJsonValue &entry : entries.toArray()) {
                if (isOldHook(entry))
                    return true;
            }
        }
    }
    return false;
}

void removeEntries(QJsonObject &settings)
{
    const QJsonValue hooksValue = settings.value(hooksKey);
    if (!hooksValue.isObject())
        return;
    // The loop runs over this unchanged copy, because inserting into or removing from `hooks`
    // would upset iterators into it.
    const QJsonObject before = hooksValue.toObject();
    QJsonObject hooks = before;
    for (auto event = before.constBegin(); event != before.constEnd(); ++event) {
        const auto groups = groupsOf(event.value());
        if (!groups)
            continue;
        QJsonArray kept;
        for (const QJsonValue &groupValue : *groups) {
            QJsonObject group = groupValue.toObject();
            const QJsonValue entriesValue = group.value(hooksKey);
            if (!entriesValue.isArray()) {
                kept.append(group);
                continue;
            }
            const QJsonArray entries = entriesValue.toArray();
            QJsonArray remaining;
            for (const QJsonValue &entry : entries) {
                if (!isOldHook(entry))
                    remaining.append(entry);
            }
            // Equal sizes mean that nothing matched, so the group goes back unchanged. With two
            // entries, one of them old, it is rewritten with the other one; with old entries only,
            // it is not appended and vanishes along with its other keys.
            if (remaining.size() == entries.size()) {
                kept.append(group);
            } else if (!remaining.isEmpty()) {
                group.insert(hooksKey, remaining);
                kept.append(group);
            }
        }
        // Emptied containers go from the inside out: a sole old entry takes its group, then the
        // event and, below, the "hooks" key with it. An event whose list was empty from the start
        // is removed too.
        if (kept.isEmpty())
            hooks.remove(event.key());
        else
            hooks.insert(event.key(), kept);
    }
    if (hooks.isEmpty())
        settings.remove(hooksKey);
    else
        settings.insert(hooksKey, hooks);
}

std::optional<QString> remove(const QString &configDirectory, UsageCore::Timestamp now, const QTimeZone &zone)
{
    FolderPath::require(configDirectory);
    std::optional<QString> backup;
    // Without a match update() is not called and no backup is returned. If update() throws, the
    // deletion below is skipped, so entries that are still registered keep their script.
    if (isPresent(configDirectory))
        backup = ClaudeSettingsFile::forConfigDirectory(configDirectory).update(now, removeEntries, zone);
    FolderPath::removeFile(configDirectory + u'/' + scriptName());
    return backup;
}

} // namespace ClaudeCodeIntegration::LegacyHooks
