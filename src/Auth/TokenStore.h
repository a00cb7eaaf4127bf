#pragma once

#include "Auth/CredentialKey.h"
#include "Auth/TokenSet.h"

#include "HTTP/CancelToken.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <optional>

namespace Auth {

// How long a save someone waits for (a sign-in) lets the keyring take, which
// may be asking the user something first (to unlock it, to create a
// wallet), and what ends the wait early (throwing OAuthError::cancelled).
struct KeyringWait {
    std::chrono::milliseconds limit{0};
    QPointer<HTTP::CancelToken> cancel;
};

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
    // save() that waits for the keyring as `wait` says, instead of the
    // store's own time-out. A store that never waits just saves.
    virtual QCoro::Task<void> saveWaiting(TokenSet tokens, CredentialKey key, KeyringWait wait)
    {
        Q_UNUSED(wait);
        co_await save(std::move(tokens), std::move(key));
    }
    // Removes the stored set; removing what is not there succeeds.
    virtual QCoro::Task<void> remove(CredentialKey key) = 0;
};

} // namespace Auth
