// bench-libs: UsageEngine
// One refresh pass over 50 accounts whose usage source answers after
// 200 ms each. The fetches run at the same time, so the pass should take
// about one answer's time, not fifty.
#include "Auth/CredentialBroker.h"
#include "Auth/InMemoryTokenStore.h"
#include "UsageEngine/RefreshEngine.h"
#include "UsageEngine/UsageSource.h"
#include "UsageEngine/UsageStore.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdio>

using namespace UsageEngine;

namespace {

constexpr int accountCount = 50;
constexpr auto answerDelay = std::chrono::milliseconds(200);

// Stands in for a provider: it makes no request and ignores the token it is handed, so a pass
// measures the engine's scheduling rather than network or parsing.
class SlowSource final : public UsageSource {
public:
    UsageCore::SourceID id() const override { return UsageCore::SourceID(QStringLiteral("bench.slow")); }
    UsageCore::ProviderID provider() const override { return UsageCore::ProviderID::claude; }
    QCoro::Task<UsageCore::UsageSnapshot> fetch(Account account, Auth::TokenSet) const override
    {
        // Suspends only this coroutine and returns to the event loop, so the other fetches can
        // start and wait alongside it. A blocking sleep here would hold the single thread and
        // force the answers one after another.
        co_await QCoro::sleepFor(answerDelay);
        UsageCore::MetricReading reading;
        reading.metric = UsageCore::MetricID::claudeSession();
        reading.value = UsageCore::UsageWindow{37, std::nullopt, 18000};
        reading.source = id();
        co_return UsageCore::UsageSnapshot(account.id, account.provider, std::nullopt, {reading}, 0);
    }
};

// Awaits each pass before starting the next, so passes never overlap in the timings. Rounds must
// be at least 1, because the mean divides by it.
QCoro::Task<void> runPasses(RefreshEngine *engine, UsageStore *store, int rounds)
{
    double best = 1e9, total = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        co_await engine->refresh(RefreshEngine::Trigger::manual());
        const double ms = timer.nsecsElapsed() / 1e6;
        int ok = 0;
        // Printed beside the time because a pass whose accounts failed early could look fast.
        for (const auto &state : store->states())
            ok += state.kind == AccountState::Kind::ok ? 1 : 0;
        std::printf("pass %d: %d accounts, %d ok, %.1f ms\n", round + 1, accountCount, ok, ms);
        best = std::min(best, ms);
        total += ms;
    }
    // The sequential figure is 50 x 200 = 10000 ms; a fully concurrent pass stays near 200 ms.
    std::printf("refresh_pass: %d accounts x %lld ms answers: best %.1f ms, mean %.1f ms (sequential would be %lld ms)\n",
                accountCount, static_cast<long long>(answerDelay.count()), best, total / rounds,
                static_cast<long long>(answerDelay.count() * accountCount));
    // Ends exec() in main, whose locals the coroutine's pointers refer to until here.
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto tokens = std::make_shared<Auth::InMemoryTokenStore>();
    Auth::CredentialBroker broker(tokens, {});
    QList<Account> accounts;
    for (int i = 0; i < accountCount; ++i) {
        Account a;
        a.id = UsageCore::AccountID::generate();
        a.provider = UsageCore::ProviderID::claude;
        a.label = QStringLiteral("Account %1").arg(i + 1);
        accounts << a;
        broker.registerAccount(a.id, a.provider, Auth::CredentialOrigin::app);
        Auth::TokenSet t;
        t.accessToken = QStringLiteral("token-%1").arg(i);
        tokens->save(t, Auth::CredentialKey::oauthKey(a.id));
    }
    // The engine is declared after the store and broker it points to, so it is destroyed before
    // them.
    UsageStore store(accounts);
    RefreshEngine engine(&store, &broker, {std::make_shared<SlowSource>()});
    // Deferred until the event loop runs, since a quit() issued before exec() would have no
    // effect.
    QTimer::singleShot(0, [&] { runPasses(&engine, &store, 5); });
    return app.exec();
}
