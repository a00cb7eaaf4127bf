#include "AppUI/Widgets/PaintKey.h"

#include <QDataStream>
#include <QIODevice>

#include <array>
#include <utility>

namespace AppUI {

namespace {

// A font written whole, as QDataStream writes it (every attribute).
QByteArray fontBytes(const QFont &font)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << font;
    return bytes;
}

} // namespace

PaintKey &PaintKey::operator<<(const QSize &size)
{
    return *this << size.width() << size.height();
}

PaintKey &PaintKey::operator<<(const QColor &color)
{
    *this << int(color.spec());
    if (color.spec() == QColor::Rgb || color.spec() == QColor::Invalid)
        return *this << color.rgba64().operator quint64();
    // Other specs keep other components: all of them, as streamed.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << color;
    return *this << bytes;
}

PaintKey &PaintKey::operator<<(const QString &text)
{
    *this << text.size();
    m_bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    return *this;
}

PaintKey &PaintKey::operator<<(const QFont &font)
{
    // A popover paints in a handful of fonts: the last few written are kept
    // with their bytes (GUI thread only, as all painting). Never destroyed:
    // a font let go after the application has gone would reach into font
    // data Qt has already freed.
    static auto &recent = *new std::array<std::pair<QFont, QByteArray>, 8>;
    static std::size_t next = 0;
    for (const auto &[kept, bytes] : recent) {
        if (!bytes.isEmpty() && kept == font && kept.resolveMask() == font.resolveMask())
            return *this << bytes;
    }
    auto &slot = recent[next];
    next = (next + 1) % recent.size();
    slot = {font, fontBytes(font)};
    return *this << slot.second;
}

PaintKey &PaintKey::operator<<(const QByteArray &bytes)
{
    *this << bytes.size();
    m_bytes.append(bytes);
    return *this;
}

} // namespace AppUI
