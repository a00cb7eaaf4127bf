#pragma once

#include "Auth/TokenStore.h"

#include <QString>

#include <chrono>

namespace Auth {

// Token sets in the desktop keyring (the freedesktop Secret Service, through
// QtKeychain), one item per key under `service`, holding the set's compact
// JSON. There is never a plain-text fallback: without a usable keyring every
// operation fails with a keychain error. Each keyring call has a time-out of
// its own, since a locked keyring can wait on a password prompt forever.
class KeychainTokenStore final : public TokenStore {
public:
    static QString defaultService() { return QStringLiteral("com.brackenfold.tallybird.credentials"); }
    static QString legacyService() { return QStringLiteral("com.brackenfold.countwren.credentials"); }
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    explicit KeychainTokenStore(QString service, std::chrono::milliseconds timeout = defaultTimeout);

    const QString &service() const { return m_service; }

    QCoro::Task<std::optional<TokenSet>> load(CredentialKey key) override;
    QCoro::Task<void> save(TokenSet tokens, CredentialKey key) override;
    QCoro::Task<void> remove(CredentialKey key) override;

    // The item's secret for a set (compact JSON) and back (throws corrupt).
    static QString encode(const TokenSet &tokens);
    static TokenSet decode(const QString &text);

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};

} // namespace Auth
