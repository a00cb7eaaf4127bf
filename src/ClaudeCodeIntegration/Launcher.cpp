/*
 * Converts a launcher to and from JSON and tells whether it uses the default configuration folder.
 * All three keys are required: reading is strict, with no defaults for a missing one.
 */
#include "ClaudeCodeIntegration/Launcher.h"

#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "UsageCore/JsonRead.h"

namespace ClaudeCodeIntegration {

namespace JsonRead = UsageCore::JsonRead;

bool Launcher::usesDefaultDirectory() const
{
    // Compares the text exactly, so a trailing slash or a symlink to the same folder counts as
    // another directory.
    return configDirectory == ClaudeSettingsFile::defaultConfigDirectory();
}

QJsonObject Launcher::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("account"), account.toJson());
    object.insert(QStringLiteral("command"), command);
    object.insert(QStringLiteral("configDirectory"), configDirectory);
    return object;
}

Launcher Launcher::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value);
    Launcher launcher;
    launcher.account = UsageCore::AccountID(JsonRead::string(object, u"account"));
    launcher.command = JsonRead::string(object, u"command");
    launcher.configDirectory = JsonRead::string(object, u"configDirectory");
    return launcher;
}

} // namespace ClaudeCodeIntegration
