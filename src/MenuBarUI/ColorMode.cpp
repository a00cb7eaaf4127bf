/*
 * Converts a colour mode to and from JSON so that each of the three kinds reads back equal to what
 * was written.
 */
#include "MenuBarUI/ColorMode.h"

#include "UsageCore/JsonRead.h"

namespace MenuBarUI {

QJsonObject ColorMode::toJson() const
{
    switch (kind) {
    case Kind::monochrome:
        return {{QStringLiteral("mode"), QStringLiteral("monochrome")}};
    case Kind::usageLevel:
        return {{QStringLiteral("mode"), QStringLiteral("usageLevel")}};
    case Kind::custom:
        return {{QStringLiteral("mode"), QStringLiteral("custom")}, {QStringLiteral("hex"), hex}};
    }
    // Reached only if `kind` holds a value outside the enumerators.
    return {};
}

ColorMode ColorMode::fromJson(const QJsonValue &value)
{
    const QJsonObject object = UsageCore::JsonRead::object(value);
    const QString mode = UsageCore::JsonRead::string(object, u"mode");
    if (mode == u"monochrome")
        return monochrome();
    if (mode == u"custom") {
        const QJsonValue hexValue = object.value(QStringLiteral("hex"));
        // A text is kept as it stands, even an empty one; only a missing or non-text value gets
        // the default.
        return custom(hexValue.isString() ? hexValue.toString() : QStringLiteral("#FFFFFF"));
    }
    return usageLevel();
}

} // namespace MenuBarUI
