/*
 * Converts the whole remembered Claude Code state to and from one JSON object, leaving each nested
 * settings type to its own converter. Reading has two levels of strictness: the top value must be
 * an object, or it throws, while a bad key below it costs only that key and is reported through
 * the shared lossy flag.
 */
#include "ClaudeCodeIntegration/ClaudeCodeState.h"

#include "ClaudeCodeIntegration/LenientRead.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

#include <QJsonArray>

namespace ClaudeCodeIntegration {

namespace JsonRead = UsageCore::JsonRead;

QJsonObject ClaudeCodeState::StatuslineInstall::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("configDirectory"), configDirectory);
    // Omitting the key keeps "replaced nothing" distinct from a stored empty text.
    if (previousStatusLine)
        object.insert(QStringLiteral("previousStatusLine"), *previousStatusLine);
    return object;
}

ClaudeCodeState::StatuslineInstall ClaudeCodeState::StatuslineInstall::fromJson(const QJsonValue &value)
{
    // Strict, because an install without its folder is of no use; the lenient handling is left to
    // ClaudeCodeState::fromJson, which reads the list.
    const QJsonObject object = JsonRead::object(value);
    StatuslineInstall install;
    install.configDirectory = JsonRead::string(object, u"configDirectory");
    install.previousStatusLine = JsonRead::optionalString(object, u"previousStatusLine");
    return install;
}

QJsonObject ClaudeCodeState::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("statusline"), statusline.toJson());
    QJsonArray installs;
    for (const auto &install : statuslineInstalls)
        installs.append(install.toJson());
    object.insert(QStringLiteral("statuslineInstalls"), installs);
    object.insert(QStringLiteral("launchers"), launchers.toJson());
    object.insert(QStringLiteral("hookInstalls"), QJsonArray::fromStringList(hookInstalls));
    // This can throw when the last run has no date form; the caller then gets no object at all
    // rather than a partial one.
    object.insert(QStringLiteral("autoStart"), autoStart.toJson());
    return object;
}

ClaudeCodeState ClaudeCodeState::fromJson(const QJsonValue &value, bool *lossy)
{
    if (!value.isObject())
        throw UsageCore::DecodingError(QStringLiteral("The Claude Code state is not a JSON object."));
    const QJsonObject object = value.toObject();
    ClaudeCodeState state;
    // A missing key arrives here as an undefined value, not as an error, and the nested reader
    // turns it into its defaults.
    state.statusline = StatuslineOptions::fromJson(object.value(u"statusline"), lossy);
    LenientRead::key(object, u"statuslineInstalls", lossy, [&](const QJsonValue &v) {
        // The member is assigned only after every element was read. With two good installs and one
        // bad, the exception skips the assignment, so the list stays empty and the loss is
        // flagged.
        QList<StatuslineInstall> list;
        for (const QJsonValue &element : JsonRead::array(v))
            list.append(StatuslineInstall::fromJson(element));
        state.statuslineInstalls = list;
    });
    state.launchers = LauncherSettings::fromJson(object.value(u"launchers"), lossy);
    LenientRead::key(object, u"hookInstalls", lossy, [&](const QJsonValue &v) {
        QStringList list;
        for (const QJsonValue &element : JsonRead::array(v))
            list.append(JsonRead::string(element));
        state.hookInstalls = list;
    });
    state.autoStart = AutoStartSettings::fromJson(object.value(u"autoStart"), lossy);
    return state;
}

} // namespace ClaudeCodeIntegration
