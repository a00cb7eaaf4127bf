/*
 * Runs the refresh engine, with its credential broker and usage store, against scripted fetches
 * and token refreshes on clocks that move only when a test moves them. The fake source takes its
 * behaviour from a script object it shares with the test, so answers can be changed and calls
 * inspected while the engine works. EngineRig connects the parts and records what the store
 * reports. A test adds accounts, starts a refresh and then advances time; coroutines resume
 * through the Qt event loop, which therefore has to be pumped before results are looked at.
 */
#pragma once

#include "Auth/CredentialBroker.h"
#include "Auth/InMemoryTokenStore.h"
#include "HTTP/HTTPError.h"
#include "Platform/FakeContinuousTimeline.h"
#include "UsageCore/Clock.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/Completion.h"
#include "UsageEngine/RefreshEngine.h"
#include "UsageEngine/UsageSource.h"
#include "UsageEngine/UsageStore.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

// Test doubles of the refresh engine tests.
namespace EngineTest {

// What a fake source does, shared by the source and the test.
struct SourceScript {
    // Read when a fetch builds its answer. If unset, readings are stamped 0.
    std::function<double()> now;
    int calls = 0;
    QStringList log;              // "<account>:<access token>" per call
    QSet<QString> rejectedTokens; // answered with HTTP 401
    QHash<QString, std::exception_ptr> failures; // by account id
    std::exception_ptr failAll;
    // Looked at once, as a fetch starts. Clearing it later does not free a fetch that already
    // waits; its gate has to be finished.
    bool hold = false;            // every fetch waits for its account's gate
    QHash<QString, std::shared_ptr<UsageEngine::Completion>> gates;
    int readings = 1;

    // Creates the gate on first use, so the test and the fetch share one whichever asks first.
    // Gates are not replaced, so a released one is also what later fetches of that account get.
    std::shared_ptr<UsageEngine::Completion> gate(const QString &account)
    {
        auto &g = gates[account];
        if (!g)
            g = std::make_shared<UsageEngine::Completion>();
        return g;
    }
    void release(const QString &account) { gate(account)->finish(); }
    // hold is cleared first, so a fetch started by the released ones does not wait in turn.
    void releaseAll()
    {
        hold = false;
        for (auto &g : gates)
            g->finish();
    }
};

class FakeUsageSource final : public UsageEngine::UsageSource {
public:
    FakeUsageSource(QString id, UsageCore::ProviderID provider, std::shared_ptr<SourceScript> script)
        : m_id(std::move(id)), m_provider(provider), m_script(std::move(script))
    {
    }

    UsageCore::SourceID id() const override { return UsageCore::SourceID(m_id); }
    UsageCore::ProviderID provider() const override { return m_provider; }

    // The arguments are taken by value because the coroutine may be suspended at a gate after the
    // caller's own objects are gone. A rejected token wins over an account's failure, and that
    // over failAll.
    QCoro::Task<UsageCore::UsageSnapshot> fetch(UsageEngine::Account account, Auth::TokenSet tokens) const override
    {
        // Local copies mean that nothing after the wait touches this object's members.
        const auto script = m_script;
        const UsageCore::SourceID source(m_id);
        // Counted and logged before the wait, so a test can see that a held fetch has started.
        ++script->calls;
        script->log << account.id.rawValue + QLatin1Char(':') + tokens.accessToken;
        if (script->hold)
            co_await UsageEngine::Completion::wait(script->gate(account.id.rawValue));
        // Failures are looked up after the gate opens, so a test can still decide the outcome of a
        // held fetch.
        if (script->rejectedTokens.contains(tokens.accessToken))
            throw HTTP::HTTPError::status(401, QStringLiteral("{\"error\":\"unauthorized\"}"));
        if (const auto it = script->failures.constFind(account.id.rawValue); it != script->failures.constEnd())
            std::rethrow_exception(*it);
        if (script->failAll)
            std::rethrow_exception(script->failAll);
        QList<UsageCore::MetricReading> readings;
        // Taken after the wait: a fetch held for 60 seconds carries the time of its release.
        const double at = script->now ? script->now() : 0;
        // The first reading is the session at 42, and the ones after it are weekly. A count of 2
        // adds weekly at 43; a count of 3 adds weekly again at 44, which replaces the 43 in the
        // snapshot.
        for (int i = 0; i < script->readings; ++i) {
            UsageCore::MetricReading r;
            r.metric = i == 0 ? UsageCore::MetricID::claudeSession() : UsageCore::MetricID::claudeWeekly();
            r.value = UsageCore::UsageWindow{42.0 + i, at + 3600, 18000};
            r.source = source;
            r.fetchedAt = at;
            readings << r;
        }
        co_return UsageCore::UsageSnapshot(account.id, account.provider, std::nullopt, readings, at);
    }

private:
    QString m_id;
    UsageCore::ProviderID m_provider;
    std::shared_ptr<SourceScript> m_script;
};

// A token refresher answering at once with "fresh-<n>", or failing.
class InstantRefresher final : public Auth::TokenRefreshing {
public:
    int calls = 0;
    std::exception_ptr error;
    // Failed calls are counted too, so a success after one failure answers "fresh-2". Only the
    // access token changes; the rest is copied from the tokens passed in.
    QCoro::Task<Auth::TokenSet> refresh(Auth::TokenSet tokens, QPointer<HTTP::CancelToken>) override
    {
        ++calls;
        if (error)
            std::rethrow_exception(error);
        Auth::TokenSet fresh = tokens;
        fresh.accessToken = QStringLiteral("fresh-%1").arg(calls);
        co_return fresh;
    }
};

// Everything an engine test needs, on a manual wall clock kept in step with
// a fake continuous timeline.
struct EngineRig {
    static constexpr double t0 = 1741000000;

    UsageCore::ManualClock clock{t0};
    Platform::FakeContinuousTimeline timeline;
    std::shared_ptr<Auth::InMemoryTokenStore> tokens = std::make_shared<Auth::InMemoryTokenStore>();
    std::shared_ptr<InstantRefresher> refresher = std::make_shared<InstantRefresher>();
    std::unique_ptr<Auth::CredentialBroker> broker;
    std::unique_ptr<UsageEngine::UsageStore> store;
    std::shared_ptr<SourceScript> script = std::make_shared<SourceScript>();
    // Declared after the store and broker it holds plain pointers to, so it is destroyed before
    // them.
    std::unique_ptr<UsageEngine::RefreshEngine> engine;
    QList<std::pair<QString, UsageEngine::AccountState>> stateChanges;
    QStringList recorded; // account ids in the order snapshots were recorded

    // The callbacks capture this, so a rig must stay where it was built. With no sources given, it
    // makes one Claude source driven by script.
    explicit EngineRig(QList<std::shared_ptr<const UsageEngine::UsageSource>> sources = {})
    {
        script->now = [this] { return clock.now(); };
        Auth::CredentialBroker::Refreshers refreshers;
        // Both providers share one refresher, so its call count covers them together.
        refreshers.insert(UsageCore::ProviderID::claude, refresher);
        refreshers.insert(UsageCore::ProviderID::codex, refresher);
        broker = std::make_unique<Auth::CredentialBroker>(tokens, refreshers, 300, [this] { return clock.now(); });
        store = std::make_unique<UsageEngine::UsageStore>();
        store->onStateChange = [this](const UsageCore::AccountID &id, const UsageEngine::AccountState &s) {
            stateChanges.append({id.rawValue, s});
        };
        store->onRecord = [this](const UsageCore::UsageSnapshot &s) { recorded << s.account.rawValue; };
        if (sources.isEmpty())
            sources << std::make_shared<FakeUsageSource>(QStringLiteral("claude.oauthUsage"), UsageCore::ProviderID::claude,
                                                         script);
        engine = std::make_unique<UsageEngine::RefreshEngine>(store.get(), broker.get(), sources,
                                                              [this] { return clock.now(); }, timeline.factory());
    }

    UsageCore::AccountID addAccount(const QString &name, UsageCore::ProviderID provider = UsageCore::ProviderID::claude,
                                    bool paused = false)
    {
        const UsageCore::AccountID id(name);
        UsageEngine::Account a;
        a.id = id;
        a.provider = provider;
        a.label = name;
        a.isPaused = paused;
        // setAccounts takes the full list, so the new account is appended to a copy of the present
        // one.
        auto list = store->accounts();
        list << a;
        store->setAccounts(list);
        broker->registerAccount(id, provider, Auth::CredentialOrigin::app);
        Auth::TokenSet t;
        t.accessToken = QStringLiteral("tok-") + name;
        t.refreshToken = QStringLiteral("r-") + name;
        // Stays at t0 even when the account is added after time has been advanced.
        t.obtainedAt = t0;
        tokens->save(t, Auth::CredentialKey::oauthKey(id));
        return id;
    }

    // Lets queued coroutine resumptions run.
    static void settle()
    {
        // One pass may run a resumption that queues the next, so several are needed. The fixed
        // count keeps this from looping forever.
        for (int i = 0; i < 40; ++i)
            QCoreApplication::processEvents();
    }

    // Moves both clocks forward, stopping at each timer deadline on the way
    // so that work started by a timer sees the time it fired at.
    void advance(double seconds)
    {
        const double target = timeline.now() + seconds;
        // Lets waiting work set its timers before the first deadline is asked for.
        settle();
        while (true) {
            // Asked again on each round, because work started by one timer may set another. With
            // timers at 30 and 60, advance(100) from 0 moves by 30, 30 and then 40. A deadline
            // exactly at the target still fires.
            const auto next = timeline.nextDeadline();
            if (!next || *next > target)
                break;
            const double step = std::max(0.0, *next - timeline.now());
            // The wall clock moves first, since moving the timeline can fire timers whose work
            // reads it.
            clock.advance(step);
            timeline.advance(step);
            settle();
        }
        const double rest = target - timeline.now();
        clock.advance(rest);
        timeline.advance(rest);
        settle();
    }

    // Starts refresh(trigger) without waiting; the flag tells when it returned.
    std::shared_ptr<bool> ask(UsageEngine::RefreshEngine::Trigger trigger)
    {
        auto done = std::make_shared<bool>(false);
        runRefresh(engine.get(), trigger, done);
        return done;
    }

    // Does not move time and gives up after 100 rounds, so a refresh that waits for a gate or a
    // timer is still unfinished on return.
    void refreshNow(UsageEngine::RefreshEngine::Trigger trigger)
    {
        auto done = ask(trigger);
        for (int i = 0; i < 100 && !*done; ++i)
            settle();
    }

    // The colon is part of the match, so account "a" does not count the fetches of "ab".
    int fetchesOf(const QString &account) const
    {
        int n = 0;
        for (const QString &line : script->log)
            n += line.startsWith(account + QLatin1Char(':')) ? 1 : 0;
        return n;
    }

    UsageEngine::AccountState state(const QString &account) const
    {
        return store->states().value(UsageCore::AccountID(account));
    }

private:
    // The flag is shared, so it stays valid if the caller drops it first. It is set only on a
    // normal return; an exception leaves it false.
    static QCoro::Task<void> runRefresh(UsageEngine::RefreshEngine *engine, UsageEngine::RefreshEngine::Trigger trigger,
                                        std::shared_ptr<bool> done)
    {
        co_await engine->refresh(trigger);
        *done = true;
    }
};

} // namespace EngineTest
