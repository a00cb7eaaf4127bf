/*
 * Fills buffers from getrandom and offers the same bytes as Base64URL text; a zero or negative
 * count gives an empty result.
 */
#include "Auth/SecureRandom.h"

#include "Auth/Base64URL.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/random.h>

namespace Auth::SecureRandom {

QByteArray bytes(int count)
{
    if (count <= 0)
        return {};
    QByteArray out(count, Qt::Uninitialized);
    qsizetype filled = 0;
    // getrandom may return fewer bytes than asked, so filled tracks where the next call continues.
    while (filled < out.size()) {
        const ssize_t n = getrandom(out.data() + filled, static_cast<size_t>(out.size() - filled), 0);
        if (n < 0) {
            // A signal interrupted the call; nothing was written, so it is repeated.
            if (errno == EINTR)
                continue;
            std::fputs("Tallybird: the system random source failed\n", stderr);
            std::abort();
        }
        filled += n;
    }
    return out;
}

QString token(int count)
{
    return Base64URL::encode(bytes(count));
}

} // namespace Auth::SecureRandom
