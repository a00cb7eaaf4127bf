#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace UsageEngine {

// Interned texts: each distinct text is kept once and named by a small
// number, so that many records naming the same account or metric share it.
// Equal texts always get the same number, whichever intern() made it.
class TextPool {
public:
    // Printable ASCII bytes (as a history line carries them unescaped).
    quint32 intern(QByteArrayView ascii);
    // Any text.
    quint32 intern(const QString &text);
    // The number of a text interned before, if any.
    std::optional<quint32> find(const QString &text) const;

    const QString &text(quint32 index) const { return m_texts[index]; }
    quint32 size() const { return quint32(m_texts.size()); }

private:
    quint32 add(const QString &text);

    std::vector<QString> m_texts;
    // ASCII texts by their bytes (the same index as in m_texts); others by
    // their text.
    std::vector<QByteArray> m_asciiKeys;
    QHash<QByteArray, quint32> m_ascii;
    QHash<QString, quint32> m_other;
    std::optional<quint32> m_lastHit;
};

} // namespace UsageEngine
