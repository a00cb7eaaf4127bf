#pragma once

#include "Auth/CredentialOrigin.h"
#include "Auth/RefreshFlight.h"
#include "Auth/TokenRefreshing.h"
#include "Auth/TokenSet.h"
#include "Auth/TokenStore.h"
#include "UsageCore/AccountID.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/Timestamp.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Auth {

// Owns the live OAuth credentials of every known account: hands out tokens
// valid for at least `leeway` seconds, refreshes them (one refresh in flight
// per account, shared by every caller), keeps each new set in the token
// store, and tracks whether an account must sign in again. Lives on the GUI
// thread.
//
// A refreshed set is held and handed out at once, then written to the store
// in the background: the keyring may ask the user first, and the provider
// has already retired the refresh token it replaces, so the new set must
// never be dropped for a slow or failed write. One write per account runs at
// a time, always of the newest set; one that fails is tried again at the
// next validTokens().
class CredentialBroker : public QObject {
    Q_OBJECT
public:
    struct Status {
        enum class Kind { needsReauth, valid, refreshing };
        Kind kind = Kind::valid;
        QString reason; // needsReauth only

        static Status valid() { return {Kind::valid, {}}; }
        static Status refreshing() { return {Kind::refreshing, {}}; }
        static Status needsReauth(QString why) { return {Kind::needsReauth, std::move(why)}; }
        bool operator==(const Status &) const = default;
    };

    using StatusHandler = std::function<void(const UsageCore::AccountID &, const Status &)>;
    using Refreshers = QHash<UsageCore::ProviderID, std::shared_ptr<TokenRefreshing>>;
    using Now = std::function<UsageCore::Timestamp()>;

    static constexpr UsageCore::Duration defaultLeeway = 300;
    // How long a write of refreshed tokens waits for the keyring before it
    // counts as failed (it may still land; it is tried again either way).
    static constexpr std::chrono::milliseconds saveWait{300000};

    // `now` defaults to the system wall clock.
    CredentialBroker(std::shared_ptr<TokenStore> store, Refreshers refreshers,
                     UsageCore::Duration leeway = defaultLeeway, Now now = {}, QObject *parent = nullptr);
    ~CredentialBroker() override;

    UsageCore::Duration leeway() const { return m_leeway; }
    const std::shared_ptr<TokenStore> &store() const { return m_store; }

    void setStatusHandler(StatusHandler handler);
    // Adds an entry for an account not known yet (no tokens, valid); a known
    // account is left as it is. Touches no store.
    void registerAccount(const UsageCore::AccountID &account, UsageCore::ProviderID provider,
                         CredentialOrigin origin);
    // Saves the tokens, then replaces the account's entry whole. A failed save
    // is thrown and changes nothing. `wait`: how long the save may wait for
    // a keyring that asks the user first (the store's own time-out when
    // none).
    QCoro::Task<void> signedIn(UsageCore::AccountID account, UsageCore::ProviderID provider, TokenSet tokens,
                               CredentialOrigin origin, std::optional<KeyringWait> wait = std::nullopt);
    // Cancels the account's refresh in flight, forgets the account, then
    // deletes its stored tokens (a failed delete is thrown afterwards).
    QCoro::Task<void> remove(UsageCore::AccountID account);
    std::optional<Status> status(const UsageCore::AccountID &account) const;
    // The tokens as held or stored: possibly expired, never refreshed.
    QCoro::Task<std::optional<TokenSet>> peek(UsageCore::AccountID account);
    // Tokens to send now. `rejected`: an access token a provider has just
    // refused; it is refreshed when it is still the one held. Throws
    // OAuthError (invalidGrant when the account must sign in again), the
    // store's errors and the refresher's errors.
    QCoro::Task<TokenSet> validTokens(UsageCore::AccountID account, std::optional<QString> rejected = std::nullopt);

private:
    struct Entry {
        UsageCore::ProviderID provider;
        CredentialOrigin origin = CredentialOrigin::app;
        std::optional<TokenSet> tokens;
        Status status;
        std::shared_ptr<RefreshFlight> refresh;
        quint64 generation = 0;
        // `tokens` are newer than what the store holds (a refresh), and
        // whether they are being written now.
        bool unsaved = false;
        bool saving = false;
    };

    QCoro::Task<std::optional<TokenSet>> loadIfNeeded(UsageCore::AccountID account);
    QCoro::Task<TokenSet> refresh(UsageCore::AccountID account);
    QCoro::Task<void> runRefresh(std::shared_ptr<RefreshFlight> flight, UsageCore::AccountID account,
                                 quint64 generation, std::shared_ptr<TokenRefreshing> refresher, TokenSet tokens);
    // Writes the entry's tokens while they are newer than the stored ones.
    QCoro::Task<void> persist(UsageCore::AccountID account, quint64 generation);
    Entry *currentEntry(const UsageCore::AccountID &account, quint64 generation);
    void setStatus(const Status &status, const UsageCore::AccountID &account);

    std::shared_ptr<TokenStore> m_store;
    Refreshers m_refreshers;
    UsageCore::Duration m_leeway;
    Now m_now;
    QHash<UsageCore::AccountID, Entry> m_entries;
    StatusHandler m_onStatusChange;
    quint64 m_generations = 0;
};

} // namespace Auth
