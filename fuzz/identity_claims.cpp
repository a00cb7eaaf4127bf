// fuzz-libs: Auth
// Reading the claims of an identity token, and the Base64URL decoder under it.
#include "Auth/Base64URL.h"
#include "Auth/JWTClaims.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    if (const auto claims = Auth::JWTClaims::fromToken(text)) {
        (void)claims->email();
        (void)claims->expiresAt();
        (void)claims->string(QStringLiteral("sub"));
        (void)claims->object(QStringLiteral("https://api.openai.com/auth"));
        for (auto it = claims->raw().begin(); it != claims->raw().end(); ++it) {
            if (it.value().isNull() || it.value().isBool())
                std::abort(); // nulls are dropped and booleans become numbers
        }
    }
    // Whatever decodes re-encodes to a text that decodes to the same bytes.
    if (const auto decoded = Auth::Base64URL::decode(text)) {
        if (Auth::Base64URL::decode(Auth::Base64URL::encode(*decoded)) != decoded)
            std::abort();
    }
    // A payload made of the raw input, wrapped as a token.
    const QString wrapped = QStringLiteral("eyJhbGciOiJub25lIn0.") + Auth::Base64URL::encode(bytes) + QStringLiteral(".s");
    (void)Auth::JWTClaims::fromToken(wrapped);
    return 0;
}
