/*
 * Converts a label setting to and from JSON, where the mode word decides whether a text is carried
 * along.
 */
#include "MenuBarUI/LabelMode.h"

#include "UsageCore/JsonRead.h"

namespace MenuBarUI {

QJsonObject LabelMode::toJson() const
{
    switch (kind) {
    case Kind::automatic:
        return {{QStringLiteral("mode"), QStringLiteral("auto")}};
    case Kind::none:
        return {{QStringLiteral("mode"), QStringLiteral("none")}};
    case Kind::custom:
        return {{QStringLiteral("mode"), QStringLiteral("custom")}, {QStringLiteral("text"), text}};
    }
    return {};
}

LabelMode LabelMode::fromJson(const QJsonValue &value)
{
    const QJsonObject object = UsageCore::JsonRead::object(value);
    const QString mode = UsageCore::JsonRead::string(object, u"mode");
    if (mode == u"none")
        return none();
    if (mode == u"custom") {
        const QJsonValue textValue = object.value(QStringLiteral("text"));
        // A number or other non-text value counts as a missing text, so the label stays custom.
        return custom(textValue.isString() ? textValue.toString() : QString());
    }
    // "auto" has no test of its own; it arrives here together with unknown words.
    return automatic();
}

} // namespace MenuBarUI
