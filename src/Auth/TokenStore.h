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
// wallet), what ends the wait early (throwing OAuthError::cancelled), and
// what becomes of the write when its wait ends first: the keyring may still
// store it later. A sign-in's write is taken back then (the sign-in failed,
// nothing refers to it); a write of renewed tokens is kept, since the
// provider may already have retired the tokens it replaces.
struct KeyringWait {
    enum class LateWrite { undo, keep };

    std::chrono::milliseconds limit{0};
    QPointer<HTTP::CancelToken> cancel;
    LateWrite late = LateWrite::undo;
    // The user waits for it at one of our windows (a sign-in): a keyring
    // that asks first asks in front of that window (KDE's wallet:
    // WalletOpen).
    bool inFrontOfUser = false;
};

// Where token sets live between runs. Every operation may suspend (the
// keyring answers over D-Bus); the caller keeps the store alive until the
// operation ends.
class TokenStore {
public:
    virtual ~TokenStore() = default;

    // The stored set, or none when nothing is stored; throws TokenStoreError.
    virtual QCoro::Task<std::optional<TokenSet>> load(CredentialKey key) = 0;
    // Stores the set, replacing what was there; throws on failure. A save
    // whose wait ended first (a time-out) may still land later; it is kept.
    // Two changes of one item always land in the order they were made.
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
