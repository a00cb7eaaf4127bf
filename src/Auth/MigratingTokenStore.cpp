/*
 * Puts two token stores behind one, moving each set over the first time it is needed. A load asks
 * the current store, then the legacy one, and copies what it finds there; saves go to the current
 * store alone, and removal goes to both.
 */
#include "Auth/MigratingTokenStore.h"

namespace Auth {

MigratingTokenStore::MigratingTokenStore(std::shared_ptr<TokenStore> current, std::shared_ptr<TokenStore> legacy)
    : m_current(std::move(current)), m_legacy(std::move(legacy))
{
}

QCoro::Task<std::optional<TokenSet>> MigratingTokenStore::load(CredentialKey key)
{
    // Keep both stores alive across the suspensions even if this object goes.
    const auto current = m_current;
    const auto legacy = m_legacy;

    if (auto found = co_await current->load(key))
        co_return found;
    const auto former = co_await legacy->load(key);
    if (!former)
        co_return std::nullopt;
    // If this save or the read after it throws, the load fails with that error and the legacy item
    // stays.
    co_await current->save(*former, key);
    const auto copy = co_await current->load(key);
    // The legacy item goes only once the current store has returned an equal set.
    if (copy && *copy == *former) {
        try {
            co_await legacy->remove(key);
        } catch (const std::exception &) {
            // The copy is safe; a leftover former item is harmless.
        }
    }
    co_return former;
}

QCoro::Task<void> MigratingTokenStore::save(TokenSet tokens, CredentialKey key)
{
    const auto current = m_current;
    co_await current->save(std::move(tokens), std::move(key));
}

QCoro::Task<void> MigratingTokenStore::saveWaiting(TokenSet tokens, CredentialKey key, KeyringWait wait)
{
    const auto current = m_current;
    co_await current->saveWaiting(std::move(tokens), std::move(key), std::move(wait));
}

QCoro::Task<void> MigratingTokenStore::remove(CredentialKey key)
{
    const auto current = m_current;
    const auto legacy = m_legacy;
    co_await current->remove(key);
    try {
        co_await legacy->remove(key);
    } catch (const std::exception &) {
    }
}

} // namespace Auth
