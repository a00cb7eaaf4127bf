/*
 * Keeps token sets in a hash, with counters and planted errors beside it, all guarded by one
 * mutex. Each operation does its work in a locked block and ends the coroutine after it, so the
 * lock is not held when the caller goes on.
 */
#include "Auth/InMemoryTokenStore.h"

#include <QMutexLocker>

namespace Auth {

InMemoryTokenStore::InMemoryTokenStore(QHash<CredentialKey, TokenSet> items) : m_items(std::move(items)) {}

QCoro::Task<std::optional<TokenSet>> InMemoryTokenStore::load(CredentialKey key)
{
    std::optional<TokenSet> result;
    {
        QMutexLocker locker(&m_lock);
        // Counted before the planted error is checked, so failed loads count too; removals do the
        // same.
        ++m_loadCount;
        if (m_loadError)
            throw *m_loadError;
        const auto it = m_items.constFind(key);
        if (it != m_items.constEnd())
            result = *it;
    }
    co_return result;
}

QCoro::Task<void> InMemoryTokenStore::save(TokenSet tokens, CredentialKey key)
{
    {
        QMutexLocker locker(&m_lock);
        if (m_saveError)
            throw *m_saveError;
        m_items.insert(key, tokens);
        // Reached only when the save succeeded: one failed and one successful save give a count of
        // 1.
        ++m_saveCount;
    }
    co_return;
}

QCoro::Task<void> InMemoryTokenStore::remove(CredentialKey key)
{
    {
        QMutexLocker locker(&m_lock);
        ++m_removeCount;
        if (m_removeError)
            throw *m_removeError;
        // A key that is not present is no error.
        m_items.remove(key);
    }
    co_return;
}

QHash<CredentialKey, TokenSet> InMemoryTokenStore::items() const
{
    QMutexLocker locker(&m_lock);
    // Returns a copy, which the caller can go through without the lock while the store changes.
    return m_items;
}

std::optional<TokenSet> InMemoryTokenStore::item(const CredentialKey &key) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_items.constFind(key);
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

int InMemoryTokenStore::saveCount() const
{
    QMutexLocker locker(&m_lock);
    return m_saveCount;
}

int InMemoryTokenStore::loadCount() const
{
    QMutexLocker locker(&m_lock);
    return m_loadCount;
}

int InMemoryTokenStore::removeCount() const
{
    QMutexLocker locker(&m_lock);
    return m_removeCount;
}

void InMemoryTokenStore::failLoads(std::optional<TokenStoreError> error)
{
    QMutexLocker locker(&m_lock);
    // Passing no error ends the planted failure; the setters for saves and removals work alike.
    m_loadError = std::move(error);
}

void InMemoryTokenStore::failSaves(std::optional<TokenStoreError> error)
{
    QMutexLocker locker(&m_lock);
    m_saveError = std::move(error);
}

void InMemoryTokenStore::failRemoves(std::optional<TokenStoreError> error)
{
    QMutexLocker locker(&m_lock);
    m_removeError = std::move(error);
}

} // namespace Auth
