#pragma once

#include "Auth/TokenStore.h"

#include <memory>

namespace Auth {

// Reads through to the former product's keyring service: an item found only
// there is copied to the current service, read back, and removed from the
// former service only when the copy reads back equal.
class MigratingTokenStore final : public TokenStore {
public:
    MigratingTokenStore(std::shared_ptr<TokenStore> current, std::shared_ptr<TokenStore> legacy);

    QCoro::Task<std::optional<TokenSet>> load(CredentialKey key) override;
    // Writes the current service only.
    QCoro::Task<void> save(TokenSet tokens, CredentialKey key) override;
    QCoro::Task<void> saveWaiting(TokenSet tokens, CredentialKey key, KeyringWait wait) override;
    // Removes from the current service, then (errors ignored) the former one.
    QCoro::Task<void> remove(CredentialKey key) override;

    const std::shared_ptr<TokenStore> &current() const { return m_current; }
    const std::shared_ptr<TokenStore> &legacy() const { return m_legacy; }

private:
    std::shared_ptr<TokenStore> m_current;
    std::shared_ptr<TokenStore> m_legacy;
};

} // namespace Auth
