/*
 * Hands out a byte array front to back; m_offset counts the bytes given so far and decides whether
 * a rewind may still succeed.
 */
#include "Net/Module/OneShotBody.h"

#include <algorithm>
#include <cstring>

namespace Net {

OneShotBody::OneShotBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
{
    // Unbuffered, since QIODevice would otherwise read ahead and move m_offset past what was asked
    // for.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool OneShotBody::seek(qint64 pos)
{
    if (pos != 0 || m_offset > 0 || m_data.isEmpty())
        return false;
    return QIODevice::seek(0);
}

qint64 OneShotBody::readData(char *data, qint64 maxSize)
{
    const qint64 count = std::min(maxSize, m_data.size() - m_offset);
    if (count <= 0)
        return 0;
    std::memcpy(data, m_data.constData() + m_offset, size_t(count));
    m_offset += count;
    return count;
}

} // namespace Net
