/*
 * Translates between the numbering schemes for keys: Carbon, evdev, X11 and Qt. One constant table
 * holds a row for each key, and hash indexes built from it on first use map a code to a row
 * position. The public lookups go through those indexes and yield nothing for an unknown code. Qt
 * codes take a detour: they are first paired with a Carbon code, which then leads to the row, so
 * several Qt keys can share one.
 */
#include "Shortcuts/KeyCodes.h"

#include <QHash>
#include <QList>

#include <linux/input-event-codes.h>

namespace Shortcuts::KeyCodes {

namespace {

using enum Kind;

// The indexes store positions in this list, so it must not change once built. Carbon and evdev
// codes must each be unique, because a later duplicate would replace the earlier one in its index.
// Carbon code 0 is a real key, A, so 0 cannot serve as "no key".
const QList<Key> &table()
{
    static const QList<Key> keys = {
        // Function keys.
        {122, KEY_F1, function, "F1"},
        {120, KEY_F2, function, "F2"},
        {99, KEY_F3, function, "F3"},
        {118, KEY_F4, function, "F4"},
        {96, KEY_F5, function, "F5"},
        {97, KEY_F6, function, "F6"},
        {98, KEY_F7, function, "F7"},
        {100, KEY_F8, function, "F8"},
        {101, KEY_F9, function, "F9"},
        {109, KEY_F10, function, "F10"},
        {103, KEY_F11, function, "F11"},
        {111, KEY_F12, function, "F12"},
        {105, KEY_F13, function, "F13"},
        {107, KEY_F14, function, "F14"},
        {113, KEY_F15, function, "F15"},
        {106, KEY_F16, function, "F16"},
        // Special keys.
        {49, KEY_SPACE, special, "Space"},
        {36, KEY_ENTER, special, "\u21A9"},
        {48, KEY_TAB, special, "\u21E5"},
        {51, KEY_BACKSPACE, special, "\u232B"},
        {117, KEY_DELETE, special, "\u2326"},
        {53, KEY_ESC, special, "\u238B"},
        {123, KEY_LEFT, special, "\u2190"},
        {124, KEY_RIGHT, special, "\u2192"},
        {126, KEY_UP, special, "\u2191"},
        {125, KEY_DOWN, special, "\u2193"},
        {115, KEY_HOME, special, "\u2196"},
        {119, KEY_END, special, "\u2198"},
        {116, KEY_PAGEUP, special, "\u21DE"},
        {121, KEY_PAGEDOWN, special, "\u21DF"},
        // Character keys of a US keyboard.
        {0, KEY_A, character, "A"},
        {11, KEY_B, character, "B"},
        {8, KEY_C, character, "C"},
        {2, KEY_D, character, "D"},
        {14, KEY_E, character, "E"},
        {3, KEY_F, character, "F"},
        {5, KEY_G, character, "G"},
        {4, KEY_H, character, "H"},
        {34, KEY_I, character, "I"},
        {38, KEY_J, character, "J"},
        {40, KEY_K, character, "K"},
        {37, KEY_L, character, "L"},
        {46, KEY_M, character, "M"},
        {45, KEY_N, character, "N"},
        {31, KEY_O, character, "O"},
        {35, KEY_P, character, "P"},
        {12, KEY_Q, character, "Q"},
        {15, KEY_R, character, "R"},
        {1, KEY_S, character, "S"},
        {17, KEY_T, character, "T"},
        {32, KEY_U, character, "U"},
        {9, KEY_V, character, "V"},
        {13, KEY_W, character, "W"},
        {7, KEY_X, character, "X"},
        {16, KEY_Y, character, "Y"},
        {6, KEY_Z, character, "Z"},
        {29, KEY_0, character, "0"},
        {18, KEY_1, character, "1"},
        {19, KEY_2, character, "2"},
        {20, KEY_3, character, "3"},
        {21, KEY_4, character, "4"},
        {23, KEY_5, character, "5"},
        {22, KEY_6, character, "6"},
        {26, KEY_7, character, "7"},
        {28, KEY_8, character, "8"},
        {25, KEY_9, character, "9"},
        {27, KEY_MINUS, character, "-"},
        {24, KEY_EQUAL, character, "="},
        {33, KEY_LEFTBRACE, character, "["},
        {30, KEY_RIGHTBRACE, character, "]"},
        {41, KEY_SEMICOLON, character, ";"},
        {39, KEY_APOSTROPHE, character, "'"},
        {43, KEY_COMMA, character, ","},
        {47, KEY_DOT, character, "."},
        {44, KEY_SLASH, character, "/"},
        {42, KEY_BACKSLASH, character, "\\"},
        {50, KEY_GRAVE, character, "`"},
    };
    return keys;
}

// The values are row positions in table(), not keys.
struct Indexes {
    QHash<quint32, qsizetype> byCarbon;
    QHash<quint32, qsizetype> byEvdev;
    QHash<int, qsizetype> byQtKey;
};

// Qt keys of a US layout: the key itself and its shifted symbol.
struct QtKeyRow {
    int qtKey;
    quint32 carbon;
};

// Pairs Qt keys with Carbon codes, many to one: Key_1 and Key_Exclam both give 18, Key_Return and
// Key_Enter both give 36.
const QList<QtKeyRow> &qtKeys()
{
    static const QList<QtKeyRow> rows = [] {
        QList<QtKeyRow> list;
        // Relies on Qt numbering its function keys consecutively, and on the codes below standing
        // in the order F1 to F16. With i = 4, Key_F1 + 4 is Key_F5 and gets code 96.
        for (int i = 0; i < 16; ++i) {
            static const quint32 functionCodes[16] = {122, 120, 99, 118, 96, 97, 98, 100,
                                                      101, 109, 103, 111, 105, 107, 113, 106};
            list.append({Qt::Key_F1 + i, functionCodes[i]});
        }
        // Letters are derived from the table: "C" gives Key_A + 2 with code 8. The kind has to be
        // tested as well as the first character, since "F1" and "Space" also begin with a capital
        // and would otherwise be added as the letters F and S.
        for (const Key &key : table()) {
            if (key.kind == character && key.name[0] >= 'A' && key.name[0] <= 'Z')
                list.append({Qt::Key_A + (key.name[0] - 'A'), key.carbon});
        }
        // Qt reports the symbol typed, not the key, so with Shift held the 1 key arrives as
        // Key_Exclam and Tab as Key_Backtab. Both forms are therefore listed.
        const QList<QtKeyRow> fixed = {
            {Qt::Key_Space, 49}, {Qt::Key_Return, 36}, {Qt::Key_Enter, 36}, {Qt::Key_Tab, 48},
            {Qt::Key_Backtab, 48}, {Qt::Key_Backspace, 51}, {Qt::Key_Delete, 117}, {Qt::Key_Escape, 53},
            {Qt::Key_Left, 123}, {Qt::Key_Right, 124}, {Qt::Key_Up, 126}, {Qt::Key_Down, 125},
            {Qt::Key_Home, 115}, {Qt::Key_End, 119}, {Qt::Key_PageUp, 116}, {Qt::Key_PageDown, 121},
            {Qt::Key_0, 29}, {Qt::Key_1, 18}, {Qt::Key_2, 19}, {Qt::Key_3, 20}, {Qt::Key_4, 21},
            {Qt::Key_5, 23}, {Qt::Key_6, 22}, {Qt::Key_7, 26}, {Qt::Key_8, 28}, {Qt::Key_9, 25},
            {Qt::Key_ParenRight, 29}, {Qt::Key_Exclam, 18}, {Qt::Key_At, 19}, {Qt::Key_NumberSign, 20},
            {Qt::Key_Dollar, 21}, {Qt::Key_Percent, 23}, {Qt::Key_AsciiCircum, 22}, {Qt::Key_Ampersand, 26},
            {Qt::Key_Asterisk, 28}, {Qt::Key_ParenLeft, 25},
            {Qt::Key_Minus, 27}, {Qt::Key_Underscore, 27}, {Qt::Key_Equal, 24}, {Qt::Key_Plus, 24},
            {Qt::Key_BracketLeft, 33}, {Qt::Key_BraceLeft, 33}, {Qt::Key_BracketRight, 30},
            {Qt::Key_BraceRight, 30}, {Qt::Key_Semicolon, 41}, {Qt::Key_Colon, 41},
            {Qt::Key_Apostrophe, 39}, {Qt::Key_QuoteDbl, 39}, {Qt::Key_Comma, 43}, {Qt::Key_Less, 43},
            {Qt::Key_Period, 47}, {Qt::Key_Greater, 47}, {Qt::Key_Slash, 44}, {Qt::Key_Question, 44},
            {Qt::Key_Backslash, 42}, {Qt::Key_Bar, 42}, {Qt::Key_QuoteLeft, 50}, {Qt::Key_AsciiTilde, 50},
        };
        list.append(fixed);
        return list;
    }();
    return rows;
}

const Indexes &indexes()
{
    static const Indexes built = [] {
        Indexes result;
        const QList<Key> &keys = table();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            result.byCarbon.insert(keys[i].carbon, i);
            result.byEvdev.insert(keys[i].evdev, i);
        }
        // byCarbon must be complete before this loop reads it. Each code in qtKeys() needs a row
        // in table(): value() answers 0 for a missing code, and position 0 is the row of F1.
        for (const QtKeyRow &row : qtKeys())
            result.byQtKey.insert(row.qtKey, result.byCarbon.value(row.carbon));
        return result;
    }();
    return built;
}

// A template because the maps differ in key type. The result is a copy of the row; its name still
// points to a string literal, so it stays valid for the whole run.
template<class Map, class K>
std::optional<Key> lookUp(const Map &map, K key)
{
    const auto it = map.constFind(key);
    if (it == map.cend())
        return std::nullopt;
    return table().at(it.value());
}

} // namespace

const QList<Key> &all()
{
    return table();
}

std::optional<Key> byCarbon(quint32 carbon)
{
    return lookUp(indexes().byCarbon, carbon);
}

std::optional<Key> byEvdev(quint32 evdev)
{
    return lookUp(indexes().byEvdev, evdev);
}

std::optional<Key> byX11Keycode(quint32 keycode)
{
    // The subtraction is unsigned, so a keycode of 7 would wrap to 4294967295 instead of going
    // negative. Keycode 38 gives evdev 30, the A key.
    if (keycode < 8)
        return std::nullopt;
    return byEvdev(keycode - 8);
}

std::optional<Key> byQtKey(int qtKey)
{
    return lookUp(indexes().byQtKey, qtKey);
}

// A code outside the table counts as no function key.
bool isFunctionKey(quint32 carbon)
{
    const auto key = byCarbon(carbon);
    return key && key->kind == function;
}

} // namespace Shortcuts::KeyCodes
