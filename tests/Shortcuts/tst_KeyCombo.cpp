// Key combos: validity, display texts, key names, the key table, the JSON
// form and the lenient "shortcuts.json" document.
// test-libs: Persistence
#include "Persistence/JSONFileStore.h"
#include "Shortcuts/KeyCodes.h"
#include "Shortcuts/KeyCombo.h"
#include "Shortcuts/ShortcutSettings.h"
#include "JsonText.h"
#include "TestEnvironment.h"
#include "UsageCore/DecodingError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <linux/input-event-codes.h>

using namespace Shortcuts;

namespace {

// Checks key combos from plain numbers to the saved file: which are valid, how they are shown, how
// their codes map to evdev, X11 and Qt keys, and how they are read from and written to JSON. Many
// tests come in pairs, where the _data function fills a table and its partner runs once for each
// row. Successful decodes are encoded and decoded again and must give an equal value. The last
// test saves settings through the file store and compares the bytes with a fixture. The tests
// share no state, so their order does not matter.
constexpr quint32 cmd = KeyCombo::cmdKey;
constexpr quint32 shift = KeyCombo::shiftKey;
constexpr quint32 option = KeyCombo::optionKey;
constexpr quint32 control = KeyCombo::controlKey;

} // namespace

class TestKeyCombo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validity_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ctrl+K") << 40u << control << true;
        QTest::newRow("alt+K") << 40u << option << true;
        QTest::newRow("super+K") << 40u << cmd << true;
        // Shift alone is not enough for a character key; Control, Option or Command is, as the
        // rows above show.
        QTest::newRow("shift+A") << 0u << shift << false;
        QTest::newRow("A alone") << 0u << 0u << false;
        // Function keys are the exception: they are valid with no modifier at all, or with Shift
        // only.
        QTest::newRow("F5 alone") << 96u << 0u << true;
        QTest::newRow("alt+F5") << 96u << option << true;
        QTest::newRow("shift+F16") << 106u << shift << true;
        // Space and Return follow the rule for character keys, not the one for function keys.
        QTest::newRow("space alone") << 49u << 0u << false;
        QTest::newRow("shift+return") << 36u << shift << false;
        // Validity does not depend on the key table. Code 71 is missing there, yet the combo is
        // valid once Control is held; it only fails later, when a desktop key is wanted.
        QTest::newRow("keypad clear with ctrl") << 71u << control << true;
        QTest::newRow("keypad clear alone") << 71u << 0u << false;
        // A bit outside the four known modifiers does not count as one, so this is judged like K
        // alone.
        QTest::newRow("unknown flags only") << 40u << 0x00010000u << false;
        QTest::newRow("all four") << 40u << (control | option | shift | cmd) << true;
    }
    void validity()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(bool, valid);
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        QCOMPARE((KeyCombo{keyCode, modifiers}.isValid()), valid);
    }

    void display_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::addColumn<QString>("text");
        // The bits are given in another order on purpose: the text always runs Ctrl, Alt, Shift,
        // Super, and then the key.
        QTest::newRow("all four in order") << 40u << (cmd | shift | option | control)
                                           << QStringLiteral("Ctrl+Alt+Shift+Super+K");
        QTest::newRow("ctrl shift A") << 0u << (control | shift) << QStringLiteral("Ctrl+Shift+A");
        QTest::newRow("super alt F5") << 96u << (cmd | option) << QStringLiteral("Alt+Super+F5");
        QTest::newRow("F12 alone") << 111u << 0u << QStringLiteral("F12");
        // A code without a name falls back to its number.
        QTest::newRow("keypad clear") << 71u << control << QStringLiteral("Ctrl+Key 71");
        QTest::newRow("return") << 36u << control << QStringLiteral("Ctrl+\u21A9");
        QTest::newRow("space") << 49u << option << QStringLiteral("Alt+Space");
        QTest::newRow("backslash") << 42u << cmd << QStringLiteral("Super+\\");
        QTest::newRow("grave") << 50u << cmd << QStringLiteral("Super+`");
        // The unknown bit 0x0400 is left out of the text and does not spoil it.
        QTest::newRow("other flags dropped") << 40u << (control | 0x0400u) << QStringLiteral("Ctrl+K");
    }
    void display()
    {
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        QFETCH(QString, text);
        QCOMPARE((KeyCombo{keyCode, modifiers}.displayString()), text);
    }

    void keyNames_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<QString>("name");
        const QList<std::pair<quint32, const char *>> rows = {
            {122, "F1"}, {120, "F2"}, {99, "F3"}, {118, "F4"}, {96, "F5"}, {97, "F6"}, {98, "F7"},
            {100, "F8"}, {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"}, {105, "F13"},
            {107, "F14"}, {113, "F15"}, {106, "F16"}, {49, "Space"}, {36, "\u21A9"}, {48, "\u21E5"},
            {51, "\u232B"}, {117, "\u2326"}, {53, "\u238B"}, {123, "\u2190"}, {124, "\u2192"},
            {126, "\u2191"}, {125, "\u2193"}, {115, "\u2196"}, {119, "\u2198"}, {116, "\u21DE"},
            {121, "\u21DF"}, {0, "A"}, {6, "Z"}, {29, "0"}, {25, "9"}, {27, "-"}, {24, "="},
            {33, "["}, {30, "]"}, {41, ";"}, {39, "'"}, {43, ","}, {47, "."}, {44, "/"},
            {42, "\\"}, {50, "`"}, {71, "Key 71"}, {65, "Key 65"}, {4294967295u, "Key 4294967295"},
        };
        // The code serves as the row's tag, so a failure names the key at once. The names hold
        // UTF-8 symbols such as arrows, hence fromUtf8().
        for (const auto &[code, name] : rows)
            QTest::addRow("%u", code) << code << QString::fromUtf8(name);
    }
    void keyNames()
    {
        QFETCH(quint32, keyCode);
        QFETCH(QString, name);
        QCOMPARE(KeyCombo::keyName(keyCode), name);
    }

    void tableHas77UniqueKeys()
    {
        const auto &keys = KeyCodes::all();
        QCOMPARE(keys.size(), 77);
        // A set drops duplicates, so a size of 77 at the end shows that no code occurs twice. A
        // repeated code would make a lookup in that direction ambiguous.
        QSet<quint32> carbon, evdev;
        int functions = 0, specials = 0, characters = 0;
        for (const auto &key : keys) {
            carbon.insert(key.carbon);
            evdev.insert(key.evdev);
            // The comparison adds 1 or 0, which makes this a count of the entries of one kind.
            functions += key.kind == KeyCodes::Kind::function;
            specials += key.kind == KeyCodes::Kind::special;
            characters += key.kind == KeyCodes::Kind::character;
            // The lookup by evdev code has to lead back to the same entry.
            QCOMPARE(KeyCodes::byEvdev(key.evdev)->carbon, key.carbon);
        }
        QCOMPARE(carbon.size(), 77);
        QCOMPARE(evdev.size(), 77);
        // The three counts add up to the whole table: 16 + 14 + 47 = 77. A new key therefore
        // changes a count here as well as both set sizes.
        QCOMPARE(functions, 16);
        QCOMPARE(specials, 14);
        QCOMPARE(characters, 47);
    }

    void carbonToEvdev_data()
    {
        QTest::addColumn<quint32>("carbon");
        QTest::addColumn<quint32>("evdev");
        QTest::newRow("A") << 0u << quint32(KEY_A);
        QTest::newRow("S") << 1u << quint32(KEY_S);
        QTest::newRow("K") << 40u << quint32(KEY_K);
        QTest::newRow("Q") << 12u << quint32(KEY_Q);
        QTest::newRow("5") << 23u << quint32(KEY_5);
        // The codes do not follow the digits: 5 is 23 but 6 is 22. They have to come from a table
        // and cannot be calculated.
        QTest::newRow("6") << 22u << quint32(KEY_6);
        QTest::newRow("return") << 36u << quint32(KEY_ENTER);
        // The key called delete here is the one Linux calls backspace; the Linux delete key is the
        // forward delete in the next row.
        QTest::newRow("delete") << 51u << quint32(KEY_BACKSPACE);
        QTest::newRow("forward delete") << 117u << quint32(KEY_DELETE);
        QTest::newRow("F1") << 122u << quint32(KEY_F1);
        QTest::newRow("F13") << 105u << quint32(KEY_F13);
        QTest::newRow("grave") << 50u << quint32(KEY_GRAVE);
        QTest::newRow("up") << 126u << quint32(KEY_UP);
        QTest::newRow("page down") << 121u << quint32(KEY_PAGEDOWN);
    }
    void carbonToEvdev()
    {
        QFETCH(quint32, carbon);
        QFETCH(quint32, evdev);
        QCOMPARE(KeyCodes::byCarbon(carbon)->evdev, evdev);
        // X11 keycodes are evdev codes plus 8. For K, evdev 37 is keycode 45, and looking up 45
        // must give 40 again.
        QCOMPARE(KeyCodes::byX11Keycode(evdev + 8)->carbon, carbon);
        const auto hotKey = KeyCombo{carbon, control | cmd}.hotKey();
        QVERIFY(hotKey);
        QCOMPARE(hotKey->evdevCode, evdev);
        QCOMPARE(hotKey->modifiers, Qt::ControlModifier | Qt::MetaModifier);
    }

    void spotChecksOfTheDesign()
    {
        // A 0 ↔ 30, Return 36 ↔ 28, F1 122 ↔ 59.
        QCOMPARE(KeyCodes::byCarbon(0)->evdev, 30u);
        QCOMPARE(KeyCodes::byCarbon(36)->evdev, 28u);
        QCOMPARE(KeyCodes::byCarbon(122)->evdev, 59u);
        // The offset with plain numbers: keycode 38 minus 8 is evdev 30, which is the A key with
        // code 0.
        QCOMPARE(KeyCodes::byX11Keycode(38)->carbon, 0u);
    }

    void codesOutsideTheTable()
    {
        QVERIFY(!KeyCodes::byCarbon(71));
        QVERIFY(!(KeyCombo{71, control}.hotKey()));
        QVERIFY(!KeyCodes::byX11Keycode(0));
        // Keycodes below 8 have no evdev code. In unsigned arithmetic 7 - 8 would wrap round to a
        // huge number, so such input must simply find nothing.
        QVERIFY(!KeyCodes::byX11Keycode(7));
        // Modifier keys are not in the table and so cannot be the main key of a combo, whether
        // they arrive as an X11 keycode or as a Qt key.
        QVERIFY(!KeyCodes::byX11Keycode(KEY_LEFTCTRL + 8));
        QVERIFY(!KeyCodes::byQtKey(Qt::Key_Control));
    }

    void qtKeys_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<quint32>("carbon");
        QTest::newRow("K") << int(Qt::Key_K) << 40u;
        QTest::newRow("F5") << int(Qt::Key_F5) << 96u;
        QTest::newRow("F16") << int(Qt::Key_F16) << 106u;
        // Qt reports the character typed, not the key pressed, so Shift+1 arrives as an
        // exclamation mark. It has to lead back to the key for 1. This row and the two after it
        // assume the US layout.
        QTest::newRow("exclam is 1") << int(Qt::Key_Exclam) << 18u;
        QTest::newRow("question is slash") << int(Qt::Key_Question) << 44u;
        QTest::newRow("tilde is grave") << int(Qt::Key_AsciiTilde) << 50u;
        // Qt sends Backtab in place of Tab while Shift is held; both mean the key with code 48.
        QTest::newRow("backtab is tab") << int(Qt::Key_Backtab) << 48u;
        // Qt has separate values for Return and the keypad's Enter; this one too gives code 36.
        QTest::newRow("enter is return") << int(Qt::Key_Enter) << 36u;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 51u;
    }
    void qtKeys()
    {
        QFETCH(int, qtKey);
        QFETCH(quint32, carbon);
        QCOMPARE(KeyCodes::byQtKey(qtKey)->carbon, carbon);
    }

    void fromQtModifiers()
    {
        // Keypad and group switch describe the state of the keyboard and have no counterpart among
        // the four combo modifiers, so they are dropped.
        const auto combo = KeyCombo::fromQt(40, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier
                                                    | Qt::MetaModifier | Qt::KeypadModifier
                                                    | Qt::GroupSwitchModifier);
        QCOMPARE(combo.carbonModifiers, control | option | shift | cmd);
        QCOMPARE(KeyCombo::fromQt(40, Qt::KeypadModifier).carbonModifiers, 0u);
        // The way back drops unknown bits too: 0x0080 leaves no trace in the Qt modifiers.
        QCOMPARE((KeyCombo{40, control | option | 0x0080u}.qtModifiers()), Qt::ControlModifier | Qt::AltModifier);
    }

    void decode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("modifiers");
        QTest::newRow("plain") << R"({"keyCode":40,"carbonModifiers":4096})" << true << 40u << 4096u;
        // A number written with a decimal point is accepted as long as its value is whole; 1.5
        // further down is not.
        QTest::newRow("integral double") << R"({"keyCode":40.0,"carbonModifiers":0})" << true << 40u << 0u;
        // 4294967295 is the largest value 32 bits can hold. One more, in the row for too large,
        // must fail and not wrap round to 0.
        QTest::newRow("largest") << R"({"keyCode":4294967295,"carbonModifiers":4294967295})" << true
                                 << 4294967295u << 4294967295u;
        QTest::newRow("extra keys ignored") << R"({"keyCode":1,"carbonModifiers":2,"x":true})" << true << 1u << 2u;
        QTest::newRow("too large") << R"({"keyCode":4294967296,"carbonModifiers":0})" << false << 0u << 0u;
        QTest::newRow("negative") << R"({"keyCode":-1,"carbonModifiers":0})" << false << 0u << 0u;
        QTest::newRow("fraction") << R"({"keyCode":1.5,"carbonModifiers":0})" << false << 0u << 0u;
        QTest::newRow("string") << R"({"keyCode":"40","carbonModifiers":0})" << false << 0u << 0u;
        QTest::newRow("bool") << R"({"keyCode":true,"carbonModifiers":0})" << false << 0u << 0u;
        QTest::newRow("missing modifiers") << R"({"keyCode":40})" << false << 0u << 0u;
        QTest::newRow("null key") << R"({"keyCode":null,"carbonModifiers":0})" << false << 0u << 0u;
        QTest::newRow("array") << R"([40,4096])" << false << 0u << 0u;
    }
    void decode()
    {
        QFETCH(QString, text);
        QFETCH(bool, decodes);
        const QJsonValue value = json(text.toUtf8().constData());
        // The failing rows carry zeros only to fill the columns, so the expected numbers are
        // fetched after this branch and never compared for them.
        if (!decodes) {
            QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, KeyCombo::fromJson(value));
            return;
        }
        QFETCH(quint32, keyCode);
        QFETCH(quint32, modifiers);
        const KeyCombo combo = KeyCombo::fromJson(value);
        QCOMPARE(combo, (KeyCombo{keyCode, modifiers}));
        QCOMPARE(KeyCombo::fromJson(combo.toJson()), combo);
    }

    void settingsDecoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasToggle");
        QTest::addColumn<bool>("hasRefresh");
        // A readable combo to insert into the documents below. One arg() call replaces both places
        // marked %1 in a text.
        const char *good = R"({"keyCode":40,"carbonModifiers":4096})";
        QTest::newRow("empty") << "{}" << false << false;
        QTest::newRow("both") << QStringLiteral(R"({"togglePopover":%1,"refreshNow":%1})").arg(good) << true << true;
        // A bad entry costs only itself: the toggle stays unset while the refresh shortcut beside
        // it is still read. The same holds for null and for a combo that lacks a member.
        QTest::newRow("toggle is a string")
            << QStringLiteral(R"({"togglePopover":"ctrl+k","refreshNow":%1})").arg(good) << false << true;
        QTest::newRow("refresh is null")
            << QStringLiteral(R"({"togglePopover":%1,"refreshNow":null})").arg(good) << true << false;
        QTest::newRow("refresh lacks a key")
            << QStringLiteral(R"({"togglePopover":%1,"refreshNow":{"keyCode":1}})").arg(good) << true << false;
        // Decoding checks the form and not whether the combo makes sense, so A without a modifier
        // is kept. HotKeyCenter refuses such a combo when it is registered.
        QTest::newRow("invalid but readable combo kept")
            << R"({"togglePopover":{"keyCode":0,"carbonModifiers":0}})" << true << false;
        QTest::newRow("unknown keys") << R"({"other":1})" << false << false;
    }
    void settingsDecoding()
    {
        QFETCH(QString, text);
        QFETCH(bool, hasToggle);
        QFETCH(bool, hasRefresh);
        const ShortcutSettings settings = ShortcutSettings::fromJson(json(text.toUtf8().constData()));
        QCOMPARE(settings.togglePopover.has_value(), hasToggle);
        QCOMPARE(settings.refreshNow.has_value(), hasRefresh);
        // Entries dropped on reading stay unset after a round trip.
        QCOMPARE(ShortcutSettings::fromJson(settings.toJson()), settings);
    }

    void settingsThatAreNoObjectFail()
    {
        // The leniency ends at the root: a document that is no object throws, where a bad entry
        // inside an object is merely skipped.
        QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, ShortcutSettings::fromJson(json("[]")));
        QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, ShortcutSettings::fromJson(json("\"x\"")));
        QVERIFY_THROWS_EXCEPTION(UsageCore::DecodingError, ShortcutSettings::fromJson(json("null")));
    }

    void emptySettingsAreAnEmptyObject()
    {
        // An unset shortcut is written as no member at all, not as null.
        QCOMPARE(ShortcutSettings().toJson(), QJsonObject());
    }

    void fileMatchesGolden_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("both");
        QTest::newRow("both") << QStringLiteral("Shortcuts/shortcuts-both.json") << true;
        QTest::newRow("none") << QStringLiteral("Shortcuts/shortcuts-none.json") << false;
    }
    void fileMatchesGolden()
    {
        QFETCH(QString, fixture);
        QFETCH(bool, both);
        ShortcutSettings settings;
        // For the other row the settings keep their defaults, so a file with no shortcuts is
        // compared.
        if (both) {
            settings.togglePopover = KeyCombo{40, control | option};
            settings.refreshNow = KeyCombo{15, cmd | shift};
        }
        // The directory is deleted with its contents at the end of each row, so the rows never see
        // each other's file.
        QTemporaryDir dir;
        const Persistence::JSONFileStore store(dir.filePath(QStringLiteral("shortcuts.json")), 1);
        store.save(settings);
        // Read directly and not through the store, so that the comparison covers the exact bytes,
        // spacing and member order included.
        QFile file(store.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), TestEnvironment::readFixture(fixture));
        // Loads the same file through the store as well, which shows that what was saved can also
        // be read back.
        QCOMPARE(store.loadWith<ShortcutSettings>(&ShortcutSettings::fromJson), settings);
    }
};

QTEST_GUILESS_MAIN(TestKeyCombo)
#include "tst_KeyCombo.moc"
