// What happens to one account inside a pass: the fetch with its token
// retry, applying the outcome, the failure backoff.
#include "UsageEngine/RefreshEngine.h"

#include "Auth/OAuthError.h"
#include "Auth/TokenStoreError.h"
#include "HTTP/HTTPError.h"
#include "UsageCore/ErrorText.h"
#include "UsageCore/Log.h"
#include "UsageEngine/EngineError.h"

#include <cmath>

namespace UsageEngine {

QString FetchFailure::description() const
{
    return UsageCore::errorText(error);
}

bool RefreshEngine::requiresReauth(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Auth::OAuthError &e) {
        return e.kind() == Auth::OAuthError::Kind::invalidGrant || e.kind() == Auth::OAuthError::Kind::noRefreshToken;
    } catch (const EngineError &e) {
        return e.kind() == EngineError::Kind::unauthorized;
    } catch (...) {
        return false;
    }
}

namespace {

bool isUnauthorized(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HTTP::HTTPError &e) {
        return e.statusCode() == 401;
    } catch (...) {
        return false;
    }
}

// The keyring did not answer in time: it may be asking the user for its
// password (or to create a wallet), which is no failure of the account's.
bool isKeyringTimeout(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Auth::TokenStoreError &e) {
        return e.isTimeout();
    } catch (...) {
        return false;
    }
}

// A Retry-After carried by the error itself (not one wrapped inside it).
std::optional<double> retryAfterOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HTTP::HTTPError &e) {
        if (e.kind() == HTTP::HTTPError::Kind::status && e.retryAfter() && std::isfinite(*e.retryAfter()))
            return e.retryAfter();
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<Auth::TokenSet> tokensFor(QPointer<Auth::CredentialBroker> broker, UsageCore::AccountID account,
                                      std::optional<QString> rejected)
{
    if (!broker)
        throw Auth::OAuthError::cancelled();
    co_return co_await broker->validTokens(std::move(account), std::move(rejected));
}

} // namespace

QCoro::Task<FetchOutcome> RefreshEngine::fetch(Account account, QPointer<Auth::CredentialBroker> broker,
                                               std::shared_ptr<const UsageSource> source)
{
    Auth::TokenSet tokens;
    try {
        tokens = co_await tokensFor(broker, account.id, std::nullopt);
    } catch (...) {
        co_return FetchFailure{std::current_exception()};
    }
    std::exception_ptr firstError;
    try {
        UsageCore::UsageSnapshot snapshot = co_await source->fetch(account, tokens);
        co_return snapshot;
    } catch (...) {
        firstError = std::current_exception();
    }
    if (!isUnauthorized(firstError))
        co_return FetchFailure{firstError};

    // The provider refused the access token: once more with fresh tokens.
    Auth::TokenSet renewed;
    try {
        renewed = co_await tokensFor(broker, account.id, tokens.accessToken);
    } catch (...) {
        co_return FetchFailure{std::current_exception()};
    }
    std::exception_ptr secondError;
    try {
        UsageCore::UsageSnapshot snapshot = co_await source->fetch(account, renewed);
        co_return snapshot;
    } catch (...) {
        secondError = std::current_exception();
    }
    if (isUnauthorized(secondError))
        co_return FetchFailure{std::make_exception_ptr(EngineError::unauthorized())};
    co_return FetchFailure{secondError};
}

void RefreshEngine::apply(const FetchOutcome &outcome, const UsageCore::AccountID &account,
                          UsageCore::Timestamp passStart)
{
    if (!m_store->account(account)) {
        m_waitingForKeyring.remove(account);
        return; // signed out while its fetch ran
    }

    const FetchFailure *failure = std::get_if<FetchFailure>(&outcome);
    if (failure && isKeyringTimeout(failure->error)) {
        // Tried again as soon as the keyring answers (keyringAnswered()),
        // else at the next tick, as if nothing had failed: the user may be
        // typing the keyring's password right now.
        qCInfo(UsageCore::lcRefresh).noquote()
            << QStringLiteral("Fetch for account %1 waits for the keyring; trying again when it answers")
                   .arg(account.rawValue);
        m_store->markStale(account);
        m_backoff.remove(account);
        m_waitingForKeyring.insert(account);
        m_store->setState(AccountState::idle(), account);
        return;
    }
    m_waitingForKeyring.remove(account);

    if (const auto *snapshot = std::get_if<UsageCore::UsageSnapshot>(&outcome)) {
        qCInfo(UsageCore::lcRefresh).noquote() << QStringLiteral("Fetched %1 readings for account %2")
                                                      .arg(snapshot->readings.size())
                                                      .arg(account.rawValue);
        m_backoff.remove(account);
        m_store->record(*snapshot);
        return;
    }

    const QString text = failure->description();
    qCWarning(UsageCore::lcRefresh).noquote()
        << QStringLiteral("Fetch failed for account %1: %2").arg(account.rawValue, text);
    m_store->markStale(account);

    if (requiresReauth(failure->error)) {
        m_backoff.remove(account);
        m_store->setState(AccountState::needsReauth(text), account);
        return;
    }

    const int failures = m_backoff.value(account).failures;
    double delay = std::min(m_interval * std::pow(2.0, failures), maximumBackoff);
    if (const auto retryAfter = retryAfterOf(failure->error); retryAfter && *retryAfter >= delay)
        delay = std::min(*retryAfter, maximumRetryAfter);
    const UsageCore::Timestamp retryAt = passStart + delay;
    m_backoff.insert(account, Backoff{failures + 1, retryAt, delay});
    m_store->setState(AccountState::failed(text, retryAt), account);
}

} // namespace UsageEngine
