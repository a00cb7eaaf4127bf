/*
 * Saves and restores the shared appearance settings as one JSON object. Reading starts from a
 * default-constructed value and replaces a setting when its key holds something usable, so one bad
 * key does not cost the others.
 */
#include "MenuBarUI/MenuBarAppearance.h"

#include "UsageCore/JsonRead.h"

namespace MenuBarUI {

QList<MenuBarAppearance::DisplayValue> MenuBarAppearance::allDisplayValues()
{
    return {DisplayValue::used, DisplayValue::remaining};
}

QString MenuBarAppearance::rawValue(DisplayValue value)
{
    return value == DisplayValue::remaining ? QStringLiteral("remaining") : QStringLiteral("used");
}

// The match is case-sensitive and does not trim, so "Used" gives nothing and the caller picks the
// fallback.
std::optional<MenuBarAppearance::DisplayValue> MenuBarAppearance::displayValueFromRaw(QStringView text)
{
    if (text == u"used")
        return DisplayValue::used;
    if (text == u"remaining")
        return DisplayValue::remaining;
    return std::nullopt;
}

QJsonObject MenuBarAppearance::toJson() const
{
    return {
        {QStringLiteral("colorMode"), colorMode.toJson()},
        {QStringLiteral("displayValue"), rawValue(displayValue)},
        {QStringLiteral("showsTimeMarker"), showsTimeMarker},
        {QStringLiteral("showsPaceColors"), showsPaceColors},
        {QStringLiteral("showsProviderIcons"), showsProviderIcons},
    };
}

namespace {
// Only a real JSON boolean counts: the number 1 or the text "true" gives the fallback.
bool boolOr(const QJsonObject &object, const QString &key, bool fallback)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}
} // namespace

MenuBarAppearance MenuBarAppearance::fromJson(const QJsonValue &value)
{
    const QJsonObject object = UsageCore::JsonRead::object(value);
    MenuBarAppearance result;
    // The colour mode has its own try block because its reader can throw; without it one bad
    // colour would make the whole appearance fail.
    try {
        const QJsonValue mode = object.value(QStringLiteral("colorMode"));
        if (!mode.isNull() && !mode.isUndefined())
            result.colorMode = ColorMode::fromJson(mode);
    } catch (const UsageCore::Error &) {
        result.colorMode = ColorMode::usageLevel();
    }
    const QJsonValue display = object.value(QStringLiteral("displayValue"));
    // A text that is neither known word ends as used; a non-text value leaves the default
    // untouched.
    if (display.isString())
        result.displayValue = displayValueFromRaw(display.toString()).value_or(DisplayValue::used);
    result.showsTimeMarker = boolOr(object, QStringLiteral("showsTimeMarker"), true);
    result.showsPaceColors = boolOr(object, QStringLiteral("showsPaceColors"), true);
    result.showsProviderIcons = boolOr(object, QStringLiteral("showsProviderIcons"), true);
    return result;
}

} // namespace MenuBarUI
