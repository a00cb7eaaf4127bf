#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace MenuBarUI {

// The label shown before an item's values: the automatic one worked out from
// the item's limits, none, or a custom text (which may be empty).
struct LabelMode
{
    enum class Kind { automatic, none, custom };

    Kind kind = Kind::automatic;
    QString text; // only for custom; empty otherwise

    static LabelMode automatic() { return {}; }
    static LabelMode none() { return {Kind::none, {}}; }
    static LabelMode custom(const QString &text) { return {Kind::custom, text}; }

    bool isAutomatic() const { return kind == Kind::automatic; }
    bool isNone() const { return kind == Kind::none; }
    bool isCustom() const { return kind == Kind::custom; }

    // {"mode": "auto"|"none"|"custom"} plus "text" for custom.
    QJsonObject toJson() const;
    // Needs an object with a text "mode", else throws DecodingError. Any mode
    // other than "none" and "custom" reads as automatic; a custom label
    // without a text "text" gets an empty text.
    static LabelMode fromJson(const QJsonValue &value);

    friend bool operator==(const LabelMode &, const LabelMode &) = default;
};

} // namespace MenuBarUI
