#pragma once

#include "MenuBarUI/ColorMode.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace MenuBarUI {

// Settings shared by every menu-bar item. A default-constructed value is the
// default appearance: colour by usage level, percent used, time marker, pace
// colours and provider icons on.
struct MenuBarAppearance
{
    enum class DisplayValue { used, remaining };

    ColorMode colorMode = ColorMode::usageLevel();
    DisplayValue displayValue = DisplayValue::used;
    bool showsTimeMarker = true;
    bool showsPaceColors = true;
    bool showsProviderIcons = true;

    static MenuBarAppearance defaultAppearance() { return {}; }

    // used, remaining.
    static QList<DisplayValue> allDisplayValues();
    // "used" or "remaining".
    static QString rawValue(DisplayValue value);
    // Exactly "used" or "remaining", else nothing.
    static std::optional<DisplayValue> displayValueFromRaw(QStringView text);

    // All five keys.
    QJsonObject toJson() const;
    // Throws DecodingError only when the value is not an object; each key
    // that is missing or unreadable takes its default.
    static MenuBarAppearance fromJson(const QJsonValue &value);

    friend bool operator==(const MenuBarAppearance &, const MenuBarAppearance &) = default;
};

} // namespace MenuBarUI
