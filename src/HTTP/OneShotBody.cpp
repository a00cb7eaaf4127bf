#include "HTTP/OneShotBody.h"

#include <algorithm>
#include <cstring>

namespace HTTP {

OneShotBody::OneShotBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // An empty body has nothing to hand out: it refuses a rewind from the start.
    m_started = m_data.isEmpty();
}

bool OneShotBody::reset()
{
    return seek(0);
}

bool OneShotBody::seek(qint64 pos)
{
    if (m_started || pos != 0)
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
    m_started = true;
    return count;
}

} // namespace HTTP
