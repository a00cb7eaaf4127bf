#pragma once

// Ed25519 signatures of the update feed, checked with OpenSSL's libcrypto.
// Header only: the application includes it only when the build names an
// update feed and key (and links libcrypto only then).
#include <QByteArray>
#include <QByteArrayView>
#include <optional>

#include <openssl/evp.h>

namespace Updates::FeedSignature {

inline constexpr qsizetype publicKeySize = 32;
inline constexpr qsizetype signatureSize = 64;

// True exactly when `signature` (64 bytes) is the Ed25519 signature of
// `message` under `publicKey` (32 raw bytes).
inline bool verify(QByteArrayView message, QByteArrayView signature, QByteArrayView publicKey)
{
    if (signature.size() != signatureSize || publicKey.size() != publicKeySize)
        return false;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char *>(publicKey.data()),
                                                size_t(publicKey.size()));
    if (!key)
        return false;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    bool valid = false;
    if (context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1) {
        valid = EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.data()),
                                 size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.data()),
                                 size_t(message.size()))
            == 1;
    }
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return valid;
}

} // namespace Updates::FeedSignature
