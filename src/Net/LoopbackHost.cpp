/*
 * Classifies a host by its text alone, with no name lookup: first the name "localhost", then an
 * IPv4 parse, then an IPv6 one.
 */
#include "Net/LoopbackHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace Net {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    QString address = host;
    if (address.startsWith(u'[') && address.endsWith(u']'))
        address = address.mid(1, address.size() - 2);
    // A zone (fe80::1%eth0) names no loopback address.
    const QByteArray text = address.section(u'%', 0, 0).toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

} // namespace Net
