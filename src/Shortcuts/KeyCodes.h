#pragma once

#include <QList>
#include <QString>
#include <optional>

// The keys a shortcut can use, by their Carbon virtual key code (the code
// stored in "shortcuts.json"): 16 function keys, 14 special keys and the 47
// character keys of a US keyboard, each with its evdev code (the Linux input
// code of the same key position; the X keycode is the evdev code + 8) and
// its name.
namespace Shortcuts::KeyCodes {

enum class Kind { function, special, character };

struct Key {
    quint32 carbon;
    quint32 evdev;
    Kind kind;
    // "F5", "↩", "A"…; "Space" is looked up as a fixed text.
    const char *name;
};

// Carbon codes of the keys the recorder treats specially.
inline constexpr quint32 carbonDelete = 51;
inline constexpr quint32 carbonForwardDelete = 117;
inline constexpr quint32 carbonEscape = 53;

// Every key of the table, in table order (77 rows).
const QList<Key> &all();
std::optional<Key> byCarbon(quint32 carbon);
std::optional<Key> byEvdev(quint32 evdev);
// The key an X keycode stands for (evdev code + 8).
std::optional<Key> byX11Keycode(quint32 keycode);
// The key a Qt key code stands for on a US layout, shifted symbols
// included ("!" is the 1 key); none for modifiers and unknown keys.
std::optional<Key> byQtKey(int qtKey);

bool isFunctionKey(quint32 carbon);

} // namespace Shortcuts::KeyCodes
