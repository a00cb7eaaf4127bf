/*
 * Converts the launcher settings to and from a JSON object. Reading starts from default values and
 * fills one field per key, so a key that cannot be read keeps its default while the others still
 * load. A caller learns that something was dropped only through the optional lossy flag.
 */
#include "ClaudeCodeIntegration/LauncherSettings.h"

#include "ClaudeCodeIntegration/LenientRead.h"
#include "Platform/HomeDir.h"
#include "UsageCore/JsonRead.h"

#include <QJsonArray>

namespace ClaudeCodeIntegration {

namespace JsonRead = UsageCore::JsonRead;

QString LauncherSettings::defaultBinDirectory()
{
    return Platform::homeDir() + QStringLiteral("/.local/bin");
}

QJsonObject LauncherSettings::toJson() const
{
    QJsonObject object;
    QJsonArray list;
    for (const auto &launcher : launchers)
        list.append(launcher.toJson());
    object.insert(QStringLiteral("launchers"), list);
    if (activeAccount)
        object.insert(QStringLiteral("activeAccount"), activeAccount->toJson());
    object.insert(QStringLiteral("autoSwitch"), autoSwitch);
    object.insert(QStringLiteral("binDirectory"), binDirectory);
    return object;
}

LauncherSettings LauncherSettings::fromJson(const QJsonValue &value, bool *lossy)
{
    LauncherSettings settings;
    if (!value.isObject()) {
        // Missing or null gives the defaults silently; another non-object, such as an array, gives
        // them too but marks the read lossy.
        if (!value.isUndefined() && !value.isNull())
            LenientRead::markLossy(lossy);
        return settings;
    }
    const QJsonObject object = value.toObject();
    LenientRead::key(object, u"launchers", lossy, [&](const QJsonValue &v) {
        // Collected apart and assigned after the loop: if the third of three launchers throws, the
        // first two are dropped as well and the list keeps its empty default.
        QList<Launcher> list;
        for (const QJsonValue &element : JsonRead::array(v))
            list.append(Launcher::fromJson(element));
        settings.launchers = list;
    });
    LenientRead::key(object, u"activeAccount", lossy,
                     [&](const QJsonValue &v) { settings.activeAccount = UsageCore::AccountID::fromJson(v); });
    LenientRead::key(object, u"autoSwitch", lossy, [&](const QJsonValue &v) { settings.autoSwitch = JsonRead::boolean(v); });
    LenientRead::key(object, u"binDirectory", lossy,
                     [&](const QJsonValue &v) { settings.binDirectory = JsonRead::string(v); });
    return settings;
}

} // namespace ClaudeCodeIntegration
