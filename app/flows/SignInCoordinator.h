#pragma once

#include "Auth/OAuthSignIn.h"
#include "Auth/TokenSet.h"
#include "HTTP/CancelToken.h"
#include "MenuBarUI/MenuBarLayout.h"
#include "Platform/ContinuousTimer.h"
#include "UsageCore/AccountID.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/Timestamp.h"
#include "UsageEngine/Deployment.h"
#include "UsageEngine/UsageStore.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace Auth {
class CredentialBroker;
}
namespace HTTP {
class HTTPClient;
}
namespace UsageEngine {
class RefreshEngine;
}

namespace App {

class AlertPresenter;

// The interactive sign-in: one browser sign-in at a time, which can be
// cancelled; the identity names the account (an account already known by
// its provider-side id is renewed, not added twice); the tokens go to the
// credential broker (the keyring) before the account list is saved, waiting
// for the keyring as long as the sign-in may wait for the browser (a keyring
// may first ask for its password or to create a wallet); then
// the account is refreshed at once and its readings join the menu bar.
// Every failure but a cancellation is shown through the alert presenter.
class SignInCoordinator final : public QObject {
    Q_OBJECT
public:
    struct Services {
        HTTP::HTTPClient *http = nullptr;
        UsageEngine::Deployment deployment;
        Auth::CredentialBroker *broker = nullptr;
        UsageEngine::UsageStore *store = nullptr;
        UsageEngine::RefreshEngine *engine = nullptr;
        // Writes "accounts.json"; throws UsageCore::Error when it cannot.
        std::function<void(const UsageEngine::AccountList &)> saveAccounts;
        // The current menu-bar layout, and the setter that applies and saves one.
        std::function<MenuBarUI::MenuBarLayout()> layout;
        std::function<void(const MenuBarUI::MenuBarLayout &)> setLayout;
        // Hands the authorization page to the browser.
        Auth::BrowserOpener opener;
        AlertPresenter *alerts = nullptr;
        std::function<UsageCore::Timestamp()> now;
        // The sign-in wait runs on the continuous clock; empty: real timers.
        Platform::ContinuousTimerFactory timers;
        UsageCore::Duration timeout = Auth::OAuthSignIn::defaultTimeout;
    };

    // Who signed in: the label a new account gets and the provider's own
    // stable id of the account, used to recognise a second sign-in.
    struct Identity {
        QString label;
        std::optional<QString> externalID;
        bool operator==(const Identity &) const = default;
    };

    explicit SignInCoordinator(Services services, QObject *parent = nullptr);
    ~SignInCoordinator() override;

    bool isSigningIn() const { return m_provider.has_value(); }
    // The browser part is done and the tokens wait for the keyring, which
    // may be asking the user something first.
    bool isWaitingForKeyring() const { return m_waitingForKeyring; }
    std::optional<UsageCore::ProviderID> signingInProvider() const { return m_provider; }

    // Starts a sign-in to the provider; ignored (false) while one runs.
    // `renewing`: the account whose "Sign In Again" was chosen; it is the
    // one renewed when the provider names no id for the identity.
    bool start(UsageCore::ProviderID provider, std::optional<UsageCore::AccountID> renewing = std::nullopt);
    // Cancels the running sign-in while it waits for the browser; nothing
    // when none runs.
    void cancel();

    // "Claude sign-in failed", "ChatGPT sign-in failed"…
    static QString failureTitle(UsageCore::ProviderID provider);
    static Identity claudeIdentity(const QByteArray &tokenResponse);
    static Identity codexIdentity(const Auth::TokenSet &tokens, const QString &openAIAPIHost);

Q_SIGNALS:
    // A sign-in started or ended.
    void runningChanged();
    // isWaitingForKeyring() changed.
    void waitingForKeyringChanged();
    // An account was signed in (added or renewed), before its first refresh.
    void signedIn(const UsageCore::AccountID &account);
    // The sign-in ended, however it ended.
    void ended();

private:
    struct Result {
        Auth::TokenSet tokens;
        Identity identity;
    };

    QCoro::Task<void> run(UsageCore::ProviderID provider, std::optional<UsageCore::AccountID> renewing,
                          quint64 attempt, QPointer<HTTP::CancelToken> cancel);
    QCoro::Task<Result> runCodex(QPointer<HTTP::CancelToken> cancel);
    QCoro::Task<Result> runClaude(QPointer<HTTP::CancelToken> cancel);
    QCoro::Task<Auth::TokenResponse> browserSignIn(Auth::OAuthClientConfig config, QPointer<HTTP::CancelToken> cancel);
    QCoro::Task<void> finish(UsageCore::ProviderID provider, Result result,
                             std::optional<UsageCore::AccountID> renewing, QPointer<HTTP::CancelToken> cancel);
    void setWaitingForKeyring(bool waiting);
    void addToMenuBar(const UsageEngine::Account &account);
    UsageCore::Timestamp now() const;

    Services m_services;
    std::optional<UsageCore::ProviderID> m_provider;
    QPointer<HTTP::CancelToken> m_cancel;
    quint64 m_attempts = 0;
    bool m_waitingForKeyring = false;
};

} // namespace App
