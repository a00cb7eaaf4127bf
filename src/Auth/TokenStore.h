#pragma once

#include "Auth/CredentialKey.h"
#include "Auth/TokenSet.h"

#include <QCoroTask>

#include <optional>

namespace Auth {

// Where token sets live between runs. Every operation may suspend (the
// keyring answers over D-Bus); the caller keeps the store alive until the
// operation ends.
class TokenStore {
public:
    virtual ~TokenStore() = default;

    // The stored set, or none when nothing is stored; throws TokenStoreError.
    virtual QCoro::Task<std::optional<TokenSet>> load(CredentialKey key) = 0;
    // Stores the set, replacing what was there; throws on failure.
    virtual QCoro::Task<void> save(TokenSet tokens, CredentialKey key) = 0;
    // Removes the stored set; removing what is not there succeeds.
    virtual QCoro::Task<void> remove(CredentialKey key) = 0;
};

} // namespace Auth
