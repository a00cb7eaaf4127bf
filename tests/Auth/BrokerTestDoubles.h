#pragma once

#include "Auth/CredentialBroker.h"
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
