#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace MenuBarUI {

// How values are coloured: all black, by usage level, or one custom colour
// given as a hex text ("#RRGGBB"; read by colorFromHex when drawn, never
// checked here).
struct ColorMode
{
    enum class Kind { monochrome, usageLevel, custom };

    Kind kind = Kind::usageLevel;
    QString hex; // only for custom; empty otherwise

    static ColorMode monochrome() { return {Kind::monochrome, {}}; }
    static ColorMode usageLevel() { return {}; }
    static ColorMode custom(const QString &hex) { return {Kind::custom, hex}; }

    // {"mode": "monochrome"|"usageLevel"|"custom"} plus "hex" for custom.
    QJsonObject toJson() const;
    // Needs an object with a text "mode", else throws DecodingError. Any mode
    // other than "monochrome" and "custom" reads as usageLevel; a custom mode
    // without a text "hex" gets "#FFFFFF".
    static ColorMode fromJson(const QJsonValue &value);

    friend bool operator==(const ColorMode &, const ColorMode &) = default;
};

} // namespace MenuBarUI
