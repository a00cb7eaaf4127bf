// fuzz-libs: Auth
// The token endpoint's answer as the OAuth client reads it: any bytes give a
// token set or an OAuthError, nothing else. A set that comes out holds only
// tokens that can go out as they are (visible ASCII, at most 16 KiB) and
// survives the keyring's JSON unchanged.
#include "Auth/OAuthClient.h"
#include "Auth/OAuthError.h"
#include "Auth/TokenSet.h"
#include "UsageCore/Error.h"

#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using Auth::TokenSet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)Auth::OAuthClient::errorCode(bytes);
    TokenSet tokens;
    try {
        tokens = Auth::OAuthClient::parseTokenResponse(bytes, 1767225600);
    } catch (const Auth::OAuthError &) {
        return 0;
    }
    if (!TokenSet::isUsable(tokens.accessToken))
        std::abort();
    if ((tokens.refreshToken && !TokenSet::isUsable(*tokens.refreshToken))
        || (tokens.idToken && !TokenSet::isUsable(*tokens.idToken)))
        std::abort();
    if (tokens.expiresAt && !std::isfinite(*tokens.expiresAt))
        std::abort();
    if (tokens.obtainedAt != 1767225600)
        std::abort();
    try {
        if (!(TokenSet::fromJson(tokens.toJson()) == tokens))
            std::abort();
    } catch (const UsageCore::Error &) {
        std::abort(); // what we store, we must read back
    }
    return 0;
}
