#pragma once

#include "Auth/TokenStore.h"
#include "Auth/TokenStoreError.h"

#include <QHash>
#include <QMutex>

#include <optional>

namespace Auth {

// A token store that keeps the sets in memory only (tests). Operations
// finish without suspending. A failure can be planted for each operation.
class InMemoryTokenStore final : public TokenStore {
public:
    explicit InMemoryTokenStore(QHash<CredentialKey, TokenSet> items = {});

    QCoro::Task<std::optional<TokenSet>> load(CredentialKey key) override;
    QCoro::Task<void> save(TokenSet tokens, CredentialKey key) override;
    QCoro::Task<void> remove(CredentialKey key) override;

    QHash<CredentialKey, TokenSet> items() const;
    std::optional<TokenSet> item(const CredentialKey &key) const;
    int saveCount() const;
    int loadCount() const;
    int removeCount() const;

    // While set, the operation throws this error and changes nothing.
    void failLoads(std::optional<TokenStoreError> error);
    void failSaves(std::optional<TokenStoreError> error);
    void failRemoves(std::optional<TokenStoreError> error);

private:
    mutable QMutex m_lock;
    QHash<CredentialKey, TokenSet> m_items;
    int m_saveCount = 0;
    int m_loadCount = 0;
    int m_removeCount = 0;
    std::optional<TokenStoreError> m_loadError, m_saveError, m_removeError;
};

} // namespace Auth
