// fuzz-libs: HTTP
// A Retry-After value as a server may send it: a number of seconds, an HTTP
// date or anything else. The delay read from it is none, or a finite number
// of seconds from 0 to the cap; nothing may crash.
#include "HTTP/HTTPResponse.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    HTTP::HTTPResponse response;
    response.status = 429;
    response.headers.append({QStringLiteral("retry-after"), QString::fromUtf8(bytes)});
    for (const double now : {0.0, 1767225600.0, -1e12, 1e15}) {
        const auto delay = response.retryAfter(now);
        if (delay && (!std::isfinite(*delay) || *delay < 0 || *delay > HTTP::maximumRetryAfter))
            std::abort();
    }
    return 0;
}
