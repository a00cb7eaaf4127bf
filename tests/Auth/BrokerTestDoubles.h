#pragma once

#include "Auth/CredentialBroker.h"
#include "Auth/InMemoryTokenStore.h"
#include "Auth/OAuthError.h"
#include "Auth/TokenRefreshing.h"
#include "HTTP/CancelToken.h"

#include <QCoroSignal>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>

// A token refresher whose answers the test controls. With `hold` set, each
// call waits for release(); it then answers even when its cancel token
// fired (the worst case of a request that completed anyway), unless
// `honourCancel` is set.
class FakeTokenRefresher : public QObject, public Auth::TokenRefreshing {
    Q_OBJECT
public:
    int calls = 0;
    bool hold = false;
    bool honourCancel = false;
    bool sawCancel = false;
    QList<Auth::TokenSet> received;
    Auth::TokenSet next;
    std::exception_ptr error;

    QCoro::Task<Auth::TokenSet> refresh(Auth::TokenSet tokens, QPointer<HTTP::CancelToken> cancel) override
    {
        ++calls;
        received << tokens;
        if (hold)
            co_await qCoro(this, &FakeTokenRefresher::released);
        if (cancel && cancel->isCancelled()) {
            sawCancel = true;
            if (honourCancel)
                throw Auth::OAuthError::cancelled();
        }
        if (error)
            std::rethrow_exception(error);
        const Auth::TokenSet answer = next;
        co_return answer;
    }

    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

// A token store whose saves wait, while `gated`, until the test opens the
// gate (then they land in the order they were made), or fail with
// `saveError`; what landed is in `stored`.
class GatedTokenStore : public QObject, public Auth::TokenStore {
    Q_OBJECT
public:
    Auth::InMemoryTokenStore stored;
    bool gated = false;
    std::optional<Auth::TokenStoreError> saveError;
    QList<Auth::TokenSet> asked; // every save, in the order made
    int waiting = 0;

    QCoro::Task<std::optional<Auth::TokenSet>> load(Auth::CredentialKey key) override
    {
        co_return co_await stored.load(std::move(key));
    }
    QCoro::Task<void> save(Auth::TokenSet tokens, Auth::CredentialKey key) override
    {
        asked << tokens;
        if (gated) {
            ++waiting;
            co_await qCoro(this, &GatedTokenStore::opened);
            --waiting;
        }
        if (saveError)
            throw *saveError;
        co_await stored.save(std::move(tokens), std::move(key));
    }
    QCoro::Task<void> remove(Auth::CredentialKey key) override { co_await stored.remove(std::move(key)); }

    void open()
    {
        gated = false;
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();
};

// What one validTokens call ended with.
struct TokenOutcome {
    bool done = false;
    std::optional<Auth::TokenSet> tokens;
    std::optional<Auth::OAuthError> oauth;
    QString error;
};

inline QCoro::Task<void> collectTokens(Auth::CredentialBroker *broker, UsageCore::AccountID account,
                                       std::optional<QString> rejected, std::shared_ptr<TokenOutcome> out)
{
    try {
        out->tokens = co_await broker->validTokens(account, rejected);
    } catch (const Auth::OAuthError &e) {
        out->oauth = e;
        out->error = e.description();
    } catch (const UsageCore::Error &e) {
        out->error = e.description();
    }
    out->done = true;
}

inline std::shared_ptr<TokenOutcome> startValidTokens(Auth::CredentialBroker *broker, const UsageCore::AccountID &account,
                                                      std::optional<QString> rejected = std::nullopt)
{
    auto out = std::make_shared<TokenOutcome>();
    collectTokens(broker, account, std::move(rejected), out);
    return out;
}
