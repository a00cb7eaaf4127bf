#pragma once

#include <QString>

namespace Auth {

// A sign-in's proof-key pair (RFC 7636, S256).
struct PKCE {
    QString verifier;
    QString challenge;
    QString method;

    // A fresh pair: a 43-character verifier from 32 secure random bytes.
    PKCE();
    // The pair of a given verifier (not checked).
    explicit PKCE(QString verifier);

    bool operator==(const PKCE &) const = default;
};

} // namespace Auth
