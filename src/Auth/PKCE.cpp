/*
 * Builds a verifier and the S256 challenge derived from it.
 */
#include "Auth/PKCE.h"

#include "Auth/Base64URL.h"
#include "Auth/SecureRandom.h"

#include <QCryptographicHash>

namespace Auth {

PKCE::PKCE() : PKCE(SecureRandom::token(32)) {}

// challenge hashes the member verifier, so verifier must stay declared first.
PKCE::PKCE(QString verifierText)
    : verifier(std::move(verifierText)),
      challenge(Base64URL::encode(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256))),
      method(QStringLiteral("S256"))
{
}

} // namespace Auth
