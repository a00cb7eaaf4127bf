/*
 * Builds a complete set of account services for one test and offers ways to drive and inspect
 * them. The constructor wires the sign-in and sign-out coordinators to the same broker, store,
 * layout and alerts, so a test can sign in and then out on one state. Token traffic passes through
 * ControlledTokenStore, where a test can inject errors or pause removals, while checks read the
 * keyring beneath it. The remaining helpers look for what a flow left behind: saved accounts,
 * secrets without an owner and files containing given bytes.
 */
#pragma once
// Shared set-up of the sign-in and sign-out tests: the real services
// (HTTP client, keyring token store, credential broker, usage store,
// refresh engine, history) against the loopback fake provider, with a test
// browser as the opener and an alert presenter that records.

#include "flows/AlertPresenter.h"
#include "root/Documents.h"
#include "flows/SignInCoordinator.h"
#include "flows/SignOutCoordinator.h"
#include "root/UsageSources.h"

#include "Auth/CredentialBroker.h"
#include "Auth/KeychainTokenStore.h"
#include "Auth/TokenStoreError.h"
#include "EngineWait.h"
#include "FakeProvider.h"
#include "HTTP/NetworkLog.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "MenuBarUI/MenuBarLayout.h"
#include "Persistence/JSONFileStore.h"
#include "TestBrowser.h"
#include "TestEnvironment.h"
#include "UsageCore/Clock.h"
#include "UsageEngine/HistoryStore.h"
#include "UsageEngine/RefreshEngine.h"
#include "UsageEngine/UsageStore.h"

#include <QCoroSignal>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>

#include <memory>
#include <optional>

// Records every alert; each resumes at once unless `hold` is set.
class RecordingAlerts final : public QObject, public App::AlertPresenter {
    Q_OBJECT
public:
    struct Alert {
        QString message;
        QString informativeText;
    };
    QList<Alert> shown;
    bool hold = false;

    QCoro::Task<void> warn(QString message, QString informativeText) override
    {
        // Recorded before the signal, so a test woken by alerted() already finds the alert in the
        // list.
        shown.append({message, informativeText});
        Q_EMIT alerted();
        // Waiting starts only after alerted() has been delivered. A dismiss() called straight from
        // a slot of that signal would come too early and leave the warning waiting, so call it
        // afterwards.
        if (hold)
            co_await qCoro(this, &RecordingAlerts::dismissed);
    }
    // The flows here only warn.
    QCoro::Task<void> inform(QString message, QString informativeText) override
    {
        // Goes through warn(), so the text lands in the same list and obeys `hold` as well.
        co_await warn(std::move(message), std::move(informativeText));
    }
    void dismiss() { Q_EMIT dismissed(); }

Q_SIGNALS:
    void alerted();
    void dismissed();
};

// A token store over another that can be told to refuse, or to hold a
// removal until released.
class ControlledTokenStore final : public QObject, public Auth::TokenStore {
    Q_OBJECT
public:
    explicit ControlledTokenStore(std::shared_ptr<Auth::TokenStore> inner) : m_inner(std::move(inner)) {}

    // Stays in force until the test clears it, so while it is set both save() and saveWaiting()
    // fail.
    std::optional<Auth::TokenStoreError> saveError;
    std::optional<Auth::TokenStoreError> removeError;
    bool holdRemoves = false;
    // Counts attempts: a removal that is held or refused is included.
    int removes = 0;
    // Every key a set was stored under.
    QList<Auth::CredentialKey> savedKeys;

    QCoro::Task<std::optional<Auth::TokenSet>> load(Auth::CredentialKey key) override
    {
        co_return co_await m_inner->load(key);
    }
    QCoro::Task<void> save(Auth::TokenSet tokens, Auth::CredentialKey key) override
    {
        // Refuses before the inner store is reached, so the keyring keeps what it had and the key
        // is not listed as saved.
        if (saveError)
            throw *saveError;
        co_await m_inner->save(tokens, key);
        // Reached only when the inner save did not throw, so savedKeys lists completed saves; a
        // key saved twice appears twice.
        savedKeys.append(key);
    }
    QCoro::Task<void> saveWaiting(Auth::TokenSet tokens, Auth::CredentialKey key, Auth::KeyringWait wait) override
    {
        if (saveError)
            throw *saveError;
        co_await m_inner->saveWaiting(tokens, key, wait);
        savedKeys.append(key);
    }
    QCoro::Task<void> remove(Auth::CredentialKey key) override
    {
        ++removes;
        if (holdRemoves) {
            // Tells the test that the removal is now pending. As with alerts, release() must come
            // after this signal has been delivered, because the wait begins on the next line.
            Q_EMIT removeHeld();
            co_await qCoro(this, &ControlledTokenStore::released);
        }
        // Tested after the hold, so a test can set the error while the removal is paused and then
        // release it into a failure.
        if (removeError)
            throw *removeError;
        co_await m_inner->remove(key);
    }
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void removeHeld();
    void released();

private:
    std::shared_ptr<Auth::TokenStore> m_inner;
};

// A free coroutine whose parameters are copied into its own frame, so it does not depend on the
// opener lambda that started it. With a null browser it finishes at once without visiting
// anything.
inline QCoro::Task<void> followInBrowser(TestBrowser *browser, QUrl url)
{
    if (!browser)
        co_return;
    co_await browser->open(url);
}

// One set of services in a data folder of its own.
struct AccountFlowHarness {
    FakeProvider provider;
    TestBrowser browser;
    // Set: the opener does not visit the page (a user who never finishes).
    bool browserIdle = false;
    QList<QUrl> openedURLs;
    // Declared ahead of the services that receive its address. Members are destroyed in reverse
    // order, so the client outlives the broker, engine and coordinators.
    HTTP::URLSessionHTTPClient http{20, &HTTP::NetworkLog::shared()};
    std::shared_ptr<Auth::KeychainTokenStore> keyring;
    std::shared_ptr<ControlledTokenStore> tokens;
    // Must stay above accountsFile, whose path is built from it in the initialiser list; members
    // are initialised in declaration order. The same holds for keyring and tokens.
    QString folder;
    Persistence::JSONFileStore accountsFile;
    std::unique_ptr<Auth::CredentialBroker> broker;
    // Stands before the engine, which holds a plain pointer to it and so has to be destroyed
    // first.
    std::unique_ptr<UsageEngine::UsageStore> store;
    std::unique_ptr<UsageEngine::RefreshEngine> engine;
    std::unique_ptr<UsageEngine::HistoryStore> history;
    MenuBarUI::MenuBarLayout layout;
    // Goes up on every setLayout call, even one that passes an equal layout.
    int layoutSaves = 0;
    UsageEngine::AlertState alertState;
    int alertCommits = 0;
    RecordingAlerts alerts;
    std::unique_ptr<App::SignInCoordinator> signIn;
    std::unique_ptr<App::SignOutCoordinator> signOut;

    // `keyringStore`: another keyring store (one on a fake clock); `timeout`:
    // how long a sign-in waits for the browser, and so for the keyring.
    explicit AccountFlowHarness(const QString &name,
                                std::shared_ptr<Auth::KeychainTokenStore> keyringStore = nullptr,
                                UsageCore::Duration timeout = 30)
        : keyring(keyringStore ? std::move(keyringStore)
                               : std::make_shared<Auth::KeychainTokenStore>(Auth::KeychainTokenStore::defaultService())),
          tokens(std::make_shared<ControlledTokenStore>(keyring)),
          folder(QDir(TestEnvironment::root()).filePath(name)),
          accountsFile(QDir(folder).filePath(QStringLiteral("accounts.json")), 1)
    {
        QDir().mkpath(folder);
        provider.listen();
        // The refreshers, usage sources and sign-in all get this one deployment, so they talk to
        // the same fake provider.
        const auto deployment = provider.deployment();
        const App::UsageSources::Now now = [] { return UsageCore::SystemClock().now(); };
        // Given the controlled store rather than the keyring, so injected errors and held removals
        // reach the flows through the broker.
        broker = std::make_unique<Auth::CredentialBroker>(tokens, App::UsageSources::refreshers(&http, deployment, now),
                                                          300, now);
        store = std::make_unique<UsageEngine::UsageStore>();
        engine = std::make_unique<UsageEngine::RefreshEngine>(store.get(), broker.get(),
                                                              App::UsageSources::make(&http, deployment, 21600, now),
                                                              now, Platform::ContinuousTimerFactory());
        history = std::make_unique<UsageEngine::HistoryStore>(QDir(folder).filePath(QStringLiteral("history.jsonl")),
                                                               UsageEngine::HistoryStore::defaultRetention);

        App::SignInCoordinator::Services in;
        in.http = &http;
        in.deployment = deployment;
        in.broker = broker.get();
        in.store = store.get();
        in.engine = engine.get();
        // This and the callbacks below capture `this`, so the harness has to stay at one address
        // for as long as the coordinators exist.
        in.saveAccounts = [this](const UsageEngine::AccountList &list) {
            accountsFile.saveJson(App::Documents::accountsToJson(list));
        };
        in.layout = [this] { return layout; };
        in.setLayout = [this](const MenuBarUI::MenuBarLayout &next) {
            layout = next;
            ++layoutSaves;
        };
        in.opener = Auth::BrowserOpener{[this](QUrl url) -> QCoro::Task<void> {
                                            // Noted before the idle check, so a test can read the
                                            // sign-in URL even when no browser follows it.
                                            openedURLs.append(url);
                                            if (browserIdle)
                                                return followInBrowser(nullptr, QUrl());
                                            return followInBrowser(&browser, url);
                                        },
                                        true};
        in.alerts = &alerts;
        in.now = now;
        in.timeout = timeout;
        signIn = std::make_unique<App::SignInCoordinator>(in);

        App::SignOutCoordinator::Services out;
        out.broker = broker.get();
        out.store = store.get();
        out.history = history.get();
        out.alertState = [this] { return alertState; };
        out.commitAlertState = [this](const UsageEngine::AlertState &next) {
            alertState = next;
            ++alertCommits;
        };
        // Shares sign-in's callbacks, so accountsFile and layoutSaves reflect both flows; a test
        // that checks only sign-out should compare layoutSaves with its value beforehand.
        out.saveAccounts = in.saveAccounts;
        out.layout = in.layout;
        out.setLayout = in.setLayout;
        out.alerts = &alerts;
        signOut = std::make_unique<App::SignOutCoordinator>(out);
    }

    // The set the keyring holds for the account, read back directly.
    std::optional<Auth::TokenSet> keyringItem(const UsageCore::AccountID &account)
    {
        // Bypasses ControlledTokenStore, so injected errors do not affect the check.
        return EngineTest::wait(keyring->load(Auth::CredentialKey::oauthKey(account)));
    }

    // Keys of sets stored during the test that no listed account owns and
    // that are still in the keyring.
    QStringList orphanedSecrets()
    {
        QStringList orphans;
        // For example, a sign-in that saves a set and then fails before listing its account leaves
        // a key that passes both tests below and is reported. If the set was removed again, the
        // second test drops it.
        for (const auto &key : tokens->savedKeys) {
            if (store->account(key.account))
                continue;
            if (keyringItem(key.account))
                orphans.append(key.description());
        }
        return orphans;
    }

    // Runs one sign-in to its end.
    bool signInAndWait(UsageCore::ProviderID providerID, std::optional<UsageCore::AccountID> renewing = std::nullopt)
    {
        // Created before start(), so an end signalled during that call is counted too.
        QSignalSpy ended(signIn.get(), &App::SignInCoordinator::ended);
        if (!signIn->start(providerID, renewing))
            return false;
        // The size test covers an attempt that has already ended; waiting then would look for a
        // second signal. True means the attempt ended, not that it succeeded, and false covers
        // both a refused start and 60 seconds without an end.
        return ended.size() == 1 || ended.wait(60000);
    }

    UsageEngine::AccountList savedAccounts() const
    {
        // When the load yields no document the result is an empty list, the same as for a saved
        // list without accounts.
        const auto json = accountsFile.loadJson();
        return json ? App::Documents::accountsFromJson(*json) : UsageEngine::AccountList();
    }
};

// Every file below the test root whose bytes contain `needle`.
inline QStringList filesContaining(const QByteArray &needle)
{
    QStringList found;
    // Hidden entries are included, so dot files and files in dot folders are searched as well.
    QDirIterator it(TestEnvironment::root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Compares raw bytes, so a secret stored in an encoded form such as Base64 is not matched
        // by its plain text.
        if (file.readAll().contains(needle))
            found.append(path);
    }
    return found;
}
