#pragma once

#include <QString>

namespace Net {

// Whether `host` (a URL's host: a name, an IPv4 address or an IPv6 one,
// with or without brackets) is "localhost" or a loopback address
// (127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6).
bool isLoopbackHost(const QString &host);

} // namespace Net
