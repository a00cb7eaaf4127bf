#pragma once

#include "Platform/Gui/GlobalHotKeys.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <Qt>
#include <optional>

namespace Shortcuts {

// One global shortcut: a key by its Carbon virtual key code (its position on
// the keyboard) and Carbon modifier flags, the form kept in
// "shortcuts.json". Command stands for the Super key.
struct KeyCombo {
    static constexpr quint32 cmdKey = 0x0100;
    static constexpr quint32 shiftKey = 0x0200;
    static constexpr quint32 optionKey = 0x0800;
    static constexpr quint32 controlKey = 0x1000;

    quint32 keyCode = 0;
    quint32 carbonModifiers = 0;

    // From a key code and the Qt modifiers held: Control, Alt (option),
    // Shift and Meta (Super, command); every other flag is dropped.
    static KeyCombo fromQt(quint32 keyCode, Qt::KeyboardModifiers modifiers);
    Qt::KeyboardModifiers qtModifiers() const;

    // "Ctrl+", "Alt+", "Shift+", "Super+" in this order, then the key name:
    // "Ctrl+Alt+K", "Alt+Super+F5". Control, Alt and Shift are named as the
    // application's menus name them (German "Strg+Alt+K").
    QString displayString() const;
    // The name menus give a modifier key: Qt's native text for Control,
    // Alt and Shift in the interface language ("Ctrl", "Strg"); "Super"
    // for Meta.
    static QString modifierName(Qt::KeyboardModifier modifier);
    // Usable as a global shortcut: Control, Alt or Super is held, or the key
    // is a function key. Shift alone is not enough.
    bool isValid() const;
    // "F5", "↩", "A", "Space"; "Key 71" for a code outside the table.
    static QString keyName(quint32 keyCode);

    // The key for the desktop's hot-key service; none when the key code is
    // not one of the named keys.
    std::optional<Platform::HotKey> hotKey() const;

    // {"carbonModifiers": n, "keyCode": n}.
    QJsonObject toJson() const;
    // Both keys are required and must be unsigned 32-bit integers; anything
    // else throws UsageCore::DecodingError.
    static KeyCombo fromJson(const QJsonValue &value);

    friend bool operator==(const KeyCombo &, const KeyCombo &) = default;
};

inline size_t qHash(const KeyCombo &combo, size_t seed = 0) noexcept
{
    return qHashMulti(seed, combo.keyCode, combo.carbonModifiers);
}

} // namespace Shortcuts
