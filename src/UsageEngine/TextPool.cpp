/*
 * Gives each distinct text a number, its position in m_texts. ASCII texts are found by their bytes
 * and others by their QString, but both draw numbers from the same sequence. m_asciiKeys therefore
 * has one slot per text, left null for a text that is not ASCII.
 */
#include "UsageEngine/TextPool.h"

#include <cstring>

namespace UsageEngine {

namespace {

// Below this many ASCII texts a scan beats hashing the key.
constexpr size_t linearLimit = 32;

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

quint32 TextPool::add(const QString &text)
{
    const auto index = quint32(m_texts.size());
    m_texts.push_back(text);
    return index;
}

quint32 TextPool::intern(QByteArrayView ascii)
{
    // An empty input has size 0, just as the null slot of a non-ASCII text has; the null test
    // keeps them apart.
    const auto matches = [&](quint32 i) {
        const QByteArray &key = m_asciiKeys[i];
        return key.size() == ascii.size() && !key.isNull()
            && std::memcmp(key.constData(), ascii.data(), size_t(ascii.size())) == 0;
    };
    if (m_lastHit && matches(*m_lastHit))
        return *m_lastHit;
    // The size counts null slots too: 20 ASCII and 13 other texts make 33, which already takes the
    // hash path.
    if (m_asciiKeys.size() <= linearLimit) {
        for (quint32 i = 0; i < quint32(m_asciiKeys.size()); ++i) {
            if (matches(i))
                return *(m_lastHit = i);
        }
    } else {
        // Wraps the caller's bytes without copying, for the lookup only; the key stored below is a
        // copy of its own.
        const auto it = m_ascii.constFind(QByteArray::fromRawData(ascii.data(), ascii.size()));
        if (it != m_ascii.constEnd())
            return *(m_lastHit = it.value());
    }
    const quint32 index = add(QString::fromLatin1(ascii));
    QByteArray key = ascii.toByteArray();
    if (key.isNull())
        key = QByteArray(""); // an empty text still needs a key that is not null
    m_asciiKeys.push_back(key);
    m_ascii.insert(key, index);
    return *(m_lastHit = index);
}

quint32 TextPool::intern(const QString &text)
{
    if (isAscii(text))
        return intern(QByteArrayView(text.toLatin1()));
    const auto it = m_other.constFind(text);
    if (it != m_other.constEnd())
        return it.value();
    const quint32 index = add(text);
    // Fills this text's slot with a null key. Without it, later ASCII keys would sit one slot too
    // low and the scan would return wrong numbers.
    m_asciiKeys.emplace_back();
    m_other.insert(text, index);
    return index;
}

std::optional<quint32> TextPool::find(const QString &text) const
{
    if (isAscii(text)) {
        const auto it = m_ascii.constFind(text.toLatin1());
        return it == m_ascii.constEnd() ? std::nullopt : std::optional<quint32>(it.value());
    }
    const auto it = m_other.constFind(text);
    return it == m_other.constEnd() ? std::nullopt : std::optional<quint32>(it.value());
}

} // namespace UsageEngine
