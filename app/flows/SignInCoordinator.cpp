/*
 * Takes one browser sign-in from start() to a stored, refreshed account. start() marks the attempt
 * as running and launches the run() coroutine, which gets tokens and an identity through
 * runCodex() or runClaude() and hands them to finish(). There the order is fixed: keyring, account
 * file, store, first refresh, menu bar, so a failure early on leaves the later places untouched.
 * Failures travel as exceptions back to run(), the one place that shows an alert and clears the
 * running state. The object may be destroyed while a coroutine is suspended, so a QPointer to it
 * is tested before members are used again after a wait.
 */
#include "flows/SignInCoordinator.h"

#include "Tr.h"
#include "flows/AlertPresenter.h"

#include "Auth/CredentialBroker.h"
#include "Auth/OAuthClient.h"
#include "Auth/OAuthError.h"
#include "ProviderClaude/ClaudeAuth.h"
#include "ProviderClaude/ClaudeIdentity.h"
#include "ProviderCodex/CodexAuth.h"
#include "ProviderCodex/CodexIdentity.h"
#include "UsageCore/ErrorText.h"
#include "UsageCore/Clock.h"
#include "UsageCore/Log.h"
#include "UsageEngine/RefreshEngine.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cmath>

namespace App {

using UsageCore::AccountID;
using UsageCore::ProviderID;
using UsageEngine::Account;
using UsageEngine::AccountList;

namespace {

QString describe(const std::exception_ptr &error)
{
    return UsageCore::errorText(error);
}

// An exception_ptr can only be examined by rethrowing it, so the caller must pass one that is not
// null. Errors of other types count as real failures and reach the user.
bool isCancellation(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Auth::OAuthError &e) {
        return e.kind() == Auth::OAuthError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

// Both the kind and the code must match: runCodex() opens the browser a second time on a true
// result, which a denial or a timeout must not cause.
bool isRefusedScope(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Auth::OAuthError &e) {
        return e.kind() == Auth::OAuthError::Kind::authorizationFailed && e.code() == u"invalid_scope";
    } catch (...) {
        return false;
    }
}

// Returns -1 when the account is not listed; finish() uses that both as "gone" and as "new".
int indexOf(const AccountList &accounts, const AccountID &id)
{
    for (int i = 0; i < accounts.size(); ++i) {
        if (accounts[i].id == id)
            return i;
    }
    return -1;
}

} // namespace

SignInCoordinator::SignInCoordinator(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    // These services are used without a null check later on. The layout functions and the clock
    // may stay unset, as their users test for that.
    Q_ASSERT(m_services.http && m_services.broker && m_services.store && m_services.engine);
    Q_ASSERT(m_services.saveAccounts && m_services.alerts);
}

SignInCoordinator::~SignInCoordinator()
{
    // A sign-in still waiting for the browser stops its listener.
    if (m_cancel)
        m_cancel->cancel();
}

UsageCore::Timestamp SignInCoordinator::now() const
{
    return m_services.now ? m_services.now() : UsageCore::SystemClock().now();
}

QString SignInCoordinator::failureTitle(ProviderID provider)
{
    return Tr::tr("%1 sign-in failed").arg(provider.serviceName());
}

SignInCoordinator::Identity SignInCoordinator::claudeIdentity(const QByteArray &tokenResponse)
{
    const auto identity = ProviderClaude::ClaudeIdentity::fromTokenResponse(tokenResponse);
    Identity result;
    // The email wins, then the organization name, then a fixed text. The label matters only for a
    // new account, since a renewed one keeps its own.
    result.label = identity.email.value_or(identity.organizationName.value_or(QStringLiteral("Claude account")));
    result.externalID = identity.externalID();
    return result;
}

SignInCoordinator::Identity SignInCoordinator::codexIdentity(const Auth::TokenSet &tokens, const QString &openAIAPIHost)
{
    const auto identity = ProviderCodex::CodexIdentity::fromTokens(tokens, openAIAPIHost);
    Identity result;
    result.label = identity.email.value_or(QStringLiteral("ChatGPT account"));
    // This may be empty; finish() then falls back to the account chosen for renewal.
    result.externalID = identity.chatGPTAccountID;
    return result;
}

bool SignInCoordinator::start(ProviderID provider, std::optional<AccountID> renewing)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // m_provider doubles as the running flag. It stays set until run() has finished, including the
    // time its failure alert is awaited.
    if (m_provider)
        return false;
    m_provider = provider;
    auto *cancel = new HTTP::CancelToken(this);
    m_cancel = cancel;
    // The number lets run() tell at its end whether it still owns the shared running state.
    const quint64 attempt = ++m_attempts;
    // Emitted before run(), because a QCoro task executes at once up to its first suspension;
    // listeners thus see the start before anything run() does.
    Q_EMIT runningChanged();
    run(provider, std::move(renewing), attempt, QPointer<HTTP::CancelToken>(cancel));
    return true;
}

void SignInCoordinator::cancel()
{
    // This only signals the token. The running state ends when the cancellation has worked its way
    // up to run(), and until then start() keeps returning false.
    if (m_provider && m_cancel)
        m_cancel->cancel();
}

// start() drops the returned task, so an exception leaving this coroutine would reach nobody. That
// is why everything is caught here and turned into a log line or an alert.
QCoro::Task<void> SignInCoordinator::run(ProviderID provider, std::optional<AccountID> renewing, quint64 attempt,
                                         QPointer<HTTP::CancelToken> cancel)
{
    QPointer<SignInCoordinator> self(this);
    // The exception is carried out of the handler because C++ forbids co_await inside a catch
    // block, and showing the alert has to wait.
    std::exception_ptr failure;
    try {
        std::optional<Result> result;
        switch (provider.value()) {
        case ProviderID::codex:
            result = co_await runCodex(cancel);
            break;
        case ProviderID::claude:
            result = co_await runClaude(cancel);
            break;
        case ProviderID::console:
            throw Auth::OAuthError::authorizationFailed(QStringLiteral("unsupported"), std::nullopt);
        }
        if (!self)
            co_return;
        // Awaited inside the try block so that keyring and save failures take the same way to the
        // alert as browser failures.
        co_await finish(provider, std::move(*result), std::move(renewing), cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (failure) {
        if (isCancellation(failure)) {
            qCDebug(UsageCore::lcApp).noquote() << QStringLiteral("Sign-in cancelled");
        } else {
            const QString text = describe(failure);
            qCWarning(UsageCore::lcApp).noquote() << QStringLiteral("Sign-in failed: %1").arg(text);
            // A failing alert must not skip the cleanup below, or m_provider would stay set and no
            // further sign-in could start.
            try {
                co_await m_services.alerts->warn(failureTitle(provider), text);
            } catch (const std::exception &e) {
                qCWarning(UsageCore::lcApp).noquote()
                    << QStringLiteral("Showing an alert failed: %1").arg(QString::fromUtf8(e.what()));
            }
            if (!self)
                co_return;
        }
    }

    // Only the attempt that is still the current one ends the running state.
    if (attempt != m_attempts)
        co_return;
    // The state is cleared before the signals go out, so a slot that asks isSigningIn() gets false
    // and may call start() right away.
    m_provider.reset();
    if (cancel)
        cancel->deleteLater();
    // deleteLater() keeps the token alive until the event loop runs again, so the QPointer would
    // not become null by itself yet.
    m_cancel.clear();
    Q_EMIT runningChanged();
    Q_EMIT ended();
}

QCoro::Task<Auth::TokenResponse> SignInCoordinator::browserSignIn(Auth::OAuthClientConfig config,
                                                                  QPointer<HTTP::CancelToken> cancel)
{
    // The sign-in object lives in this coroutine's frame and must outlast the wait. Returning the
    // inner task without awaiting it would destroy the object too early.
    const Auth::OAuthSignIn signIn(Auth::OAuthClient(std::move(config), m_services.http, m_services.now),
                                   m_services.timeout, m_services.timers);
    co_return co_await signIn.runWithResponse(m_services.opener, cancel);
}

QCoro::Task<SignInCoordinator::Result> SignInCoordinator::runCodex(QPointer<HTTP::CancelToken> cancel)
{
    QPointer<SignInCoordinator> self(this);
    // A copy, so the second attempt and the identity lookup use the same deployment as the first
    // attempt.
    const UsageEngine::Deployment deployment = m_services.deployment;
    std::optional<Auth::TokenResponse> response;
    std::exception_ptr first;
    try {
        response = co_await browserSignIn(
            ProviderCodex::CodexAuth::config(ProviderCodex::CodexAuth::minimalScopes(), deployment), cancel);
    } catch (...) {
        first = std::current_exception();
    }
    if (first) {
        // Only a refused scope leads to a second attempt. Cancellations and other errors go on to
        // run(), as does a refusal once this object is gone, because browserSignIn() needs it.
        if (!isRefusedScope(first) || !self)
            std::rethrow_exception(first);
        qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("Minimal scopes refused; retrying with Codex's scope list");
        // The second attempt gets the full timeout again but shares the cancel token, so cancel()
        // works during either one.
        response = co_await browserSignIn(
            ProviderCodex::CodexAuth::config(ProviderCodex::CodexAuth::codexScopes(), deployment), cancel);
    }
    co_return Result{response->tokens, codexIdentity(response->tokens, deployment.openAIAPIHost)};
}

QCoro::Task<SignInCoordinator::Result> SignInCoordinator::runClaude(QPointer<HTTP::CancelToken> cancel)
{
    // Claude's identity is read from the raw response body, which is why browserSignIn() returns
    // the whole response and not just the tokens.
    const Auth::TokenResponse response = co_await browserSignIn(
        ProviderClaude::ClaudeAuth::config(ProviderClaude::ClaudeAuth::scopes(), m_services.deployment), cancel);
    co_return Result{response.tokens, claudeIdentity(response.body)};
}

void SignInCoordinator::setWaitingForKeyring(bool waiting)
{
    // Without a change there is no signal, so listeners see strict on and off pairs.
    if (m_waitingForKeyring == waiting)
        return;
    m_waitingForKeyring = waiting;
    if (waiting)
        qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("Sign-in waits for the keyring");
    Q_EMIT waitingForKeyringChanged();
}

QCoro::Task<void> SignInCoordinator::finish(ProviderID provider, Result result, std::optional<AccountID> renewing,
                                            QPointer<HTTP::CancelToken> cancel)
{
    QPointer<SignInCoordinator> self(this);
    UsageEngine::UsageStore *store = m_services.store;

    // An account the provider already knows by the same id is renewed as it
    // is (id, label, nickname, pause, origin and creation time stay). With
    // no id from the provider, "Sign In Again" renews its own account.
    std::optional<Account> match;
    const AccountList before = store->accounts();
    // An id from the provider overrides the account chosen for renewal: signing in again as
    // somebody else adds or renews that other account and leaves the chosen one alone.
    if (result.identity.externalID) {
        for (const Account &account : before) {
            if (account.provider == provider && account.externalID
                && *account.externalID == *result.identity.externalID) {
                match = account;
                break;
            }
        }
    } else if (renewing) {
        // An account that was removed while the browser was open gives -1 here, and the sign-in
        // then creates a new one.
        const int at = indexOf(before, *renewing);
        if (at >= 0 && before[at].provider == provider)
            match = before[at];
    }
    // A new account's creation time is kept in whole seconds, as
    // "accounts.json" holds it, so the store and the file agree.
    const Account account = match ? *match
                                   : Account(AccountID::generate(), provider, result.identity.label, std::nullopt,
                                             false, Auth::CredentialOrigin::app, result.identity.externalID,
                                             std::floor(now()));

    // The tokens go to the keyring first; when that fails nothing is added.
    QPointer<Auth::CredentialBroker> broker(m_services.broker);
    // Reported as a cancellation, so run() logs it and shows no alert.
    if (!broker)
        throw Auth::OAuthError::cancelled();
    // The keyring may ask for its password, or to create a wallet, before it
    // answers: as long as the sign-in may wait for the browser, and in front
    // of the window the user waits at.
    Auth::KeyringWait wait{std::chrono::milliseconds(qint64(m_services.timeout * 1000)), cancel};
    wait.inFrontOfUser = true;
    setWaitingForKeyring(true);
    std::exception_ptr keyringFailure;
    try {
        co_await broker->signedIn(account.id, provider, result.tokens, Auth::CredentialOrigin::app, wait);
    } catch (...) {
        keyringFailure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before the failure is rethrown, so the waiting state ends on success and on failure
    // alike.
    setWaitingForKeyring(false);
    if (keyringFailure)
        std::rethrow_exception(keyringFailure);

    // The list saved is the one the store holds now: an edit or a sign-out
    // made while the keyring was written stays, and an account signed out
    // meanwhile comes back only when it is the one just signed in.
    AccountList accounts = store->accounts();
    // Decided on the present list and not on the match found earlier. The answer also controls the
    // cleanup below: a renewed account that is still listed keeps its new tokens even when saving
    // fails.
    const bool isNew = indexOf(accounts, account.id) < 0;
    if (isNew)
        accounts.append(account);
    std::exception_ptr saveFailure;
    try {
        m_services.saveAccounts(accounts);
    } catch (...) {
        saveFailure = std::current_exception();
    }
    if (saveFailure) {
        if (isNew && broker) {
            // Tokens of an account nobody will know about must not stay.
            try {
                co_await broker->remove(account.id);
            } catch (const UsageCore::Error &error) {
                qCWarning(UsageCore::lcApp).noquote()
                    << QStringLiteral("Removing the tokens of an unsaved account failed: %1").arg(error.description());
            }
        }
        // The save failure is what the user gets to see; a failed token removal is only logged.
        std::rethrow_exception(saveFailure);
    }

    // The store follows only after the file was written, so a failed save leaves the store as it
    // was.
    store->setAccounts(accounts);
    m_services.engine->reset(account.id);
    qCInfo(UsageCore::lcApp).noquote()
        << QStringLiteral("Signed in %1 account %2").arg(provider.rawValue(), account.id.rawValue);
    Q_EMIT signedIn(account.id);

    QPointer<UsageEngine::RefreshEngine> engine(m_services.engine);
    // Awaited because addToMenuBar() picks from the readings that this refresh puts into the
    // store.
    if (engine)
        co_await engine->refresh(UsageEngine::RefreshEngine::Trigger::signIn(account.id));
    if (!self)
        co_return;
    addToMenuBar(account);
}

void SignInCoordinator::addToMenuBar(const Account &account)
{
    if (!m_services.layout || !m_services.setLayout)
        return;
    // Stays empty when the store has no snapshot of the account, for instance after a failed first
    // refresh; the defaults are then asked for with no known metrics.
    QList<UsageCore::MetricID> available;
    const auto snapshots = m_services.store->snapshots();
    if (const auto it = snapshots.constFind(account.id); it != snapshots.constEnd()) {
        for (const auto &reading : it->orderedReadings())
            available.append(reading.metric);
    }
    const auto refs = MenuBarUI::MenuBarLayout::defaultRefs(account.provider, account.id, available);
    const auto current = m_services.layout();
    const auto next = current.adding(refs);
    // The setter applies and saves, so it is skipped when the account's references added nothing.
    if (!(next == current))
        m_services.setLayout(next);
}

} // namespace App
