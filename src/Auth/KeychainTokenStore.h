#pragma once

#include "Auth/TokenStore.h"
#include "Platform/ContinuousTimer.h"

#include <QString>

#include <chrono>

namespace Auth {

// Token sets in the desktop keyring (the freedesktop Secret Service, through
// QtKeychain in the network module), one item per key under `service`,
// holding the set's compact JSON. There is never a plain-text fallback:
// without a usable keyring (or without the module) every operation fails
// with a keychain error. Each keyring call has a time-out of
// its own, since a locked keyring can wait on a password prompt forever
// (TokenStoreError::timedOut()); a save someone waits for (saveWaiting())
// may be given a longer one, for a keyring that asks the user first. KDE's
// wallet, whose open request D-Bus gives up on after 25 s while its prompt
// stays open, is asked again as long as a wait lasts (WalletPromptJob). A
// call given up on goes on in the keyring: writes and removals of one item
// run one after another, each when the one before has ended, so they land in
// the order they were made; a late write is kept, or taken back when its
// KeyringWait says so. Each answer after a time-out is told to
// KeyringNotice.
class KeychainTokenStore final : public TokenStore {
public:
    static QString defaultService() { return QStringLiteral("com.brackenfold.tallybird.credentials"); }
    static QString legacyService() { return QStringLiteral("com.brackenfold.countwren.credentials"); }
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    // `timers`: the clock the time-outs run on (real continuous timers when
    // empty).
    explicit KeychainTokenStore(QString service, std::chrono::milliseconds timeout = defaultTimeout,
                                Platform::ContinuousTimerFactory timers = {});

    const QString &service() const { return m_service; }

    QCoro::Task<std::optional<TokenSet>> load(CredentialKey key) override;
    QCoro::Task<void> save(TokenSet tokens, CredentialKey key) override;
    QCoro::Task<void> saveWaiting(TokenSet tokens, CredentialKey key, KeyringWait wait) override;
    QCoro::Task<void> remove(CredentialKey key) override;

    // The item's secret for a set (compact JSON) and back (throws corrupt).
    static QString encode(const TokenSet &tokens);
    static TokenSet decode(const QString &text);

private:
    QCoro::Task<void> write(TokenSet tokens, CredentialKey key, KeyringWait wait);

    QString m_service;
    std::chrono::milliseconds m_timeout;
    Platform::ContinuousTimerFactory m_timers;
};

} // namespace Auth
