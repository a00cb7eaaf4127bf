/*
 * Converts a shortcut between its stored Carbon form and the forms needed elsewhere: Qt modifiers,
 * display text, a desktop hot key and JSON. Key codes are resolved through KeyCodes, while
 * modifiers are translated flag by flag. Reading or building a combo does not check that it is
 * usable; isValid() and hotKey() answer that separately.
 */
#include "Shortcuts/KeyCombo.h"

#include "Shortcuts/KeyCodes.h"
#include "Shortcuts/Tr.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

#include <QKeySequence>

#include <limits>

namespace Shortcuts {

namespace {

// The range is checked before narrowing, because a cast alone would turn 4294967296 into 0, which
// is the code of the A key.
quint32 unsigned32(const QJsonObject &object, QStringView key)
{
    const qint64 value = UsageCore::JsonRead::integer(object, key);
    if (value < 0 || value > qint64(std::numeric_limits<quint32>::max()))
        throw UsageCore::DecodingError(QStringLiteral("\"%1\" is not an unsigned 32-bit integer").arg(key));
    return quint32(value);
}

} // namespace

// Control with Alt gives 0x1000 | 0x0800 = 0x1800.
KeyCombo KeyCombo::fromQt(quint32 keyCode, Qt::KeyboardModifiers modifiers)
{
    quint32 mask = 0;
    if (modifiers & Qt::MetaModifier)
        mask |= cmdKey;
    if (modifiers & Qt::AltModifier)
        mask |= optionKey;
    if (modifiers & Qt::ControlModifier)
        mask |= controlKey;
    if (modifiers & Qt::ShiftModifier)
        mask |= shiftKey;
    return {keyCode, mask};
}

// The inverse of fromQt() for the four known flags; other bits are ignored.
Qt::KeyboardModifiers KeyCombo::qtModifiers() const
{
    Qt::KeyboardModifiers modifiers;
    if (carbonModifiers & controlKey)
        modifiers |= Qt::ControlModifier;
    if (carbonModifiers & optionKey)
        modifiers |= Qt::AltModifier;
    if (carbonModifiers & shiftKey)
        modifiers |= Qt::ShiftModifier;
    if (carbonModifiers & cmdKey)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

QString KeyCombo::displayString() const
{
    QString text;
    if (carbonModifiers & controlKey)
        text += modifierName(Qt::ControlModifier) + u'+';
    if (carbonModifiers & optionKey)
        text += modifierName(Qt::AltModifier) + u'+';
    if (carbonModifiers & shiftKey)
        text += modifierName(Qt::ShiftModifier) + u'+';
    if (carbonModifiers & cmdKey)
        text += modifierName(Qt::MetaModifier) + u'+';
    return text + keyName(keyCode);
}

QString KeyCombo::modifierName(Qt::KeyboardModifier modifier)
{
    // Desktops call the logo key Super; Qt's "Meta" is unknown to most users.
    if (modifier == Qt::MetaModifier)
        return QStringLiteral("Super");
    // The modifier with a plain key, as a menu would show it, less the key.
    const QString withKey = QKeySequence(QKeyCombination(modifier, Qt::Key_A)).toString(QKeySequence::NativeText);
    // "Ctrl+A" loses the "A", then the "+", leaving "Ctrl". The separator is removed on its own
    // because not every platform's native text has one.
    QString name = withKey;
    if (name.endsWith(u'A'))
        name.chop(1);
    if (name.endsWith(u'+'))
        name.chop(1);
    // Reached when nothing is left after trimming; English names then stand in.
    if (name.isEmpty()) {
        switch (modifier) {
        case Qt::ControlModifier:
            return QStringLiteral("Ctrl");
        case Qt::AltModifier:
            return QStringLiteral("Alt");
        case Qt::ShiftModifier:
            return QStringLiteral("Shift");
        default:
            return withKey;
        }
    }
    return name;
}

bool KeyCombo::isValid() const
{
    // Shift is missing from this mask, so Shift+A fails here and at the function key test, while
    // Shift+F5 passes the latter.
    if (carbonModifiers & (controlKey | optionKey | cmdKey))
        return true;
    return KeyCodes::isFunctionKey(keyCode);
}

QString KeyCombo::keyName(quint32 keyCode)
{
    const auto key = KeyCodes::byCarbon(keyCode);
    if (!key)
        return Tr::tr("Key %1").arg(keyCode);
    // Code 49 is the one row whose name is a word to translate; the other names are symbols or key
    // labels.
    if (key->carbon == 49)
        return Tr::tr("Space");
    return QString::fromUtf8(key->name);
}

std::optional<Platform::HotKey> KeyCombo::hotKey() const
{
    const auto key = KeyCodes::byCarbon(keyCode);
    if (!key)
        return std::nullopt;
    return Platform::HotKey{key->evdev, qtModifiers()};
}

QJsonObject KeyCombo::toJson() const
{
    // JSON numbers are doubles, which hold every 32-bit value exactly.
    return QJsonObject{{QStringLiteral("keyCode"), double(keyCode)},
                       {QStringLiteral("carbonModifiers"), double(carbonModifiers)}};
}

KeyCombo KeyCombo::fromJson(const QJsonValue &value)
{
    const QJsonObject object = UsageCore::JsonRead::object(value);
    KeyCombo combo;
    combo.keyCode = unsigned32(object, u"keyCode");
    combo.carbonModifiers = unsigned32(object, u"carbonModifiers");
    return combo;
}

} // namespace Shortcuts
