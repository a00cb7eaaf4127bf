#pragma once

#include "root/CompositionRoot.h"
#include "root/Documents.h"

#include "Auth/InMemoryTokenStore.h"
#include "FakeProvider.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "Persistence/AppPaths.h"
#include "Persistence/JSONFileStore.h"
#include "Platform/FakeContinuousTimeline.h"
#include "Platform/FakeNotifications.h"
#include "Platform/Gui/FakeGlobalHotKeys.h"
#include "Platform/Gui/FakeStatusBar.h"
#include "Platform/NetworkMonitor.h"
#include "Platform/WakeMonitor.h"
#include "TestAccounts.h"
#include "TestEnvironment.h"
#include "UsageCore/Clock.h"
#include "UsageCore/Iso8601.h"

#include <QDir>
#include <QTest>

#include <memory>

// A composition root on loopback parts: the fake provider, in-memory tokens,
// a settable wall clock, a fake continuous timeline, a recording status bar
// and wake and network monitors driven by the test; buildWithFakes() adds
// recording notifications and fake global hot keys.
struct RootHarness {
    // 2026-01-01T00:00:00Z, five hours before the fixture's session reset.
    static constexpr UsageCore::Timestamp start = 1767225600;

    FakeProvider provider;
    std::shared_ptr<UsageCore::ManualClock> clock = std::make_shared<UsageCore::ManualClock>(start);
    Platform::FakeContinuousTimeline timeline;
    Platform::FakeStatusBar bar;
    Platform::FakeWakeMonitor wake;
    Platform::FakeNetworkMonitor network;
    std::shared_ptr<Auth::InMemoryTokenStore> tokens = std::make_shared<Auth::InMemoryTokenStore>();
    std::unique_ptr<App::CompositionRoot> root;
    // Made by the root when built with fakes; owned by it.
    Platform::FakeNotifications *notifications = nullptr;
    Platform::FakeGlobalHotKeys *keys = nullptr;

    RootHarness()
    {
        HTTP::URLSessionHTTPClient::setLoopbackOnly(true);
        if (!provider.listen())
            qFatal("the fake provider could not listen");
    }

    static QString dataFolder() { return Persistence::AppPaths::supportDirectory(); }
    static QString soundFolder() { return TestEnvironment::fixture(QStringLiteral("Platform/sounds")); }
    static QString file(const QString &name) { return QDir(dataFolder()).filePath(name); }
    // Every file in the data folder, by name.
    static QStringList files()
    {
        return QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    static UsageEngine::Account account(UsageCore::ProviderID provider, const QString &id, const QString &label)
    {
        return TestAccounts::account(provider, id, label, start - 86400);
    }
    static UsageEngine::Account claude()
    {
        return account(UsageCore::ProviderID::claude, QStringLiteral("6f1c2a3b-0000-4000-8000-000000000001"),
                       QStringLiteral("ada@example.com"));
    }
    static UsageEngine::Account codex()
    {
        return account(UsageCore::ProviderID::codex, QStringLiteral("6f1c2a3b-0000-4000-8000-000000000002"),
                       QStringLiteral("ada@example.com"));
    }

    static void saveAccounts(const UsageEngine::AccountList &accounts)
    {
        Persistence::JSONFileStore(file(QStringLiteral("accounts.json")), 1)
            .saveJson(App::Documents::accountsToJson(accounts));
    }

    static Auth::TokenSet validTokens()
    {
        Auth::TokenSet set;
        set.accessToken = QStringLiteral("access-1");
        set.refreshToken = QStringLiteral("refresh-1");
        set.expiresAt = start + 86400 * 30;
        set.obtainedAt = start - 60;
        set.scopes = {QStringLiteral("user:profile"), QStringLiteral("user:inference")};
        return set;
    }

    // Accounts in the file and their tokens in the store.
    // `count` signed-in accounts, Claude and Codex taking turns
    // (person1@example.com, person2@example.com, ...), in a fresh data folder.
    void seedNumbered(int count)
    {
        UsageEngine::AccountList accounts;
        for (int i = 0; i < count; ++i)
            accounts.append(account(i % 2 == 0 ? UsageCore::ProviderID::claude : UsageCore::ProviderID::codex,
                                    QStringLiteral("6f1c2a3b-0000-4000-8000-%1").arg(i + 1, 12, 10, QLatin1Char('0')),
                                    QStringLiteral("person%1@example.com").arg(i + 1)));
        QDir().mkpath(dataFolder());
        seed(accounts);
    }
    void seed(const UsageEngine::AccountList &accounts)
    {
        saveAccounts(accounts);
        QHash<Auth::CredentialKey, Auth::TokenSet> items;
        for (const auto &account : accounts)
            items.insert(Auth::CredentialKey::oauthKey(account.id), validTokens());
        tokens = std::make_shared<Auth::InMemoryTokenStore>(items);
    }

    App::CompositionRoot::Configuration configuration(int redrawIntervalMs = 30000)
    {
        App::CompositionRoot::Configuration config;
        config.deployment = provider.deployment();
        config.clock = clock;
        config.continuousTimers = timeline.factory();
        config.tokenStore = tokens;
        config.openUrl = [](const QUrl &) { return false; };
        config.statusBar = &bar;
        config.wakeMonitor = &wake;
        config.networkMonitor = &network;
        config.redrawIntervalMs = redrawIntervalMs;
        // A few sounds of our own, whatever theme the machine has.
        config.soundFolder = soundFolder();
        return config;
    }

    App::CompositionRoot *build(int redrawIntervalMs = 30000)
    {
        root = std::make_unique<App::CompositionRoot>(configuration(redrawIntervalMs));
        return root.get();
    }

    // configuration() whose notification service and global hot keys are
    // fakes, kept in `notifications` and `keys` once the root made them.
    App::CompositionRoot::Configuration configurationWithFakes(int redrawIntervalMs = 30000)
    {
        auto config = configuration(redrawIntervalMs);
        config.notifications = [this]() -> std::unique_ptr<Platform::Notifications> {
            auto fake = std::make_unique<Platform::FakeNotifications>();
            notifications = fake.get();
            return fake;
        };
        config.hotKeys = [this]() -> std::unique_ptr<Platform::GlobalHotKeys> {
            auto fake = std::make_unique<Platform::FakeGlobalHotKeys>();
            keys = fake.get();
            return fake;
        };
        return config;
    }

    App::CompositionRoot *buildWithFakes(int redrawIntervalMs = 30000)
    {
        root = std::make_unique<App::CompositionRoot>(configurationWithFakes(redrawIntervalMs));
        return root.get();
    }

    // start(); the engine's first pass follows at once once it runs.
    void startAndRunFirstPass()
    {
        root->start();
        QTRY_VERIFY(root->engine()->isRunning());
    }

    // No pass in flight and the timer loop asleep until its next tick.
    void waitIdle()
    {
        QTRY_VERIFY(!root->engine()->isPassInFlight() && timeline.activeCount() == 1);
    }

    int usageRequests(FakeProvider::Endpoint endpoint = FakeProvider::Endpoint::claudeUsage) const
    {
        return provider.requests(endpoint).size();
    }

    // The accessibility text of the first drawn status item.
    QString shownText() const
    {
        const auto items = bar.items();
        return items.isEmpty() ? QString() : items.first()->accessibilityLabel();
    }
};
