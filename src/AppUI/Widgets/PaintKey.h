#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

#include <type_traits>

namespace AppUI {

// The key of everything a widget's painting depends on, for PaintCache:
// each value appended as its raw bytes. Built at every paint event, so
// kept cheaper than a QDataStream: no device in between, and a font's
// bytes are looked up among the few fonts written last.
//
//     PaintKey key;
//     key << size() << color << text;
//     if (m_paintCache.reuse(painter, *this, key.bytes())) ...
class PaintKey {
public:
    PaintKey() { m_bytes.reserve(160); }

    template <typename T>
        requires std::is_arithmetic_v<T>
    PaintKey &operator<<(T value)
    {
        m_bytes.append(reinterpret_cast<const char *>(&value), qsizetype(sizeof value));
        return *this;
    }
    PaintKey &operator<<(const QSize &size);
    PaintKey &operator<<(const QColor &color);
    PaintKey &operator<<(const QString &text);
    PaintKey &operator<<(const QFont &font);
    PaintKey &operator<<(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace AppUI
