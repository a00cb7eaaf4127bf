/*
 * Converts the two shortcuts to and from a JSON object, using one key constant per shortcut for
 * both directions so that they can't drift apart. An unset shortcut is left out when writing, and
 * a missing key reads back as unset, so the round trip keeps it.
 */
#include "Shortcuts/ShortcutSettings.h"

#include "UsageCore/DecodingError.h"

namespace Shortcuts {

namespace {

const QString togglePopoverKey = QStringLiteral("togglePopover");
const QString refreshNowKey = QStringLiteral("refreshNow");

std::optional<KeyCombo> leniently(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // The error stops here so that one damaged entry leaves the other shortcut intact; exceptions
    // of other types still pass through.
    try {
        return KeyCombo::fromJson(value);
    } catch (const UsageCore::DecodingError &) {
        return std::nullopt;
    }
}

} // namespace

QJsonObject ShortcutSettings::toJson() const
{
    QJsonObject object;
    if (togglePopover)
        object.insert(togglePopoverKey, togglePopover->toJson());
    if (refreshNow)
        object.insert(refreshNowKey, refreshNow->toJson());
    return object;
}

ShortcutSettings ShortcutSettings::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        throw UsageCore::DecodingError(QStringLiteral("Shortcuts are not a JSON object"));
    const QJsonObject object = value.toObject();
    return {leniently(object, togglePopoverKey), leniently(object, refreshNowKey)};
}

} // namespace Shortcuts
