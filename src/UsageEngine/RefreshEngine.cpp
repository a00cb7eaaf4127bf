/*
 * Runs the refresh schedule: a timer loop and outside requests both end up in a chain of passes,
 * and m_inFlight keeps it to one chain at a time. The loop sleeps until the next tick is due, then
 * starts a chain or waits for the one running. Requests made during a chain gather in m_rerun, and
 * runChain() works them off before it finishes the chain's Completion, which wakes the waiters.
 * The coroutines hold a QPointer to the engine and test it after waiting, because the engine may
 * be destroyed while they are suspended.
 */
#include "UsageEngine/RefreshEngine.h"

#include "UsageCore/Clock.h"
#include "UsageCore/Log.h"

#include <QThread>

#include <cmath>

namespace UsageEngine {

namespace {

// A pass nobody awaits.
QCoro::Task<void> startKeyringPass(QPointer<RefreshEngine> engine)
{
    // The task is dropped by its caller, so an exception has to be logged here or it would go
    // unnoticed.
    try {
        if (engine)
            co_await engine->refresh(RefreshEngine::Trigger::keyring());
    } catch (...) {
        qCWarning(UsageCore::lcRefresh).noquote()
            << QStringLiteral("Refresh pass ended early: %1").arg(FetchFailure{std::current_exception()}.description());
    }
}

} // namespace

// The timer loop's state: its timer and the sleep in progress. Cancelling
// ends the sleep at once; the loop then sees the flag and ends.
class RefreshEngine::Loop {
public:
    explicit Loop(std::unique_ptr<Platform::ContinuousTimer> t) : timer(std::move(t))
    {
        // The lambda reads `sleep` when the timer fires, so it ends whichever sleep is current.
        // The loop owns the timer, and the connection goes with it.
        QObject::connect(timer.get(), &Platform::ContinuousTimer::timeout, timer.get(), [this] {
            if (sleep)
                sleep->finish();
        });
    }

    void cancel()
    {
        // The flag must be set before the sleep is finished, so that runLoop() finds it when it
        // wakes and does not start another pass.
        cancelled = true;
        timer->stop();
        if (sleep)
            sleep->finish();
    }

    std::shared_ptr<Completion> startSleep(double seconds)
    {
        sleep = std::make_shared<Completion>();
        timer->start(seconds);
        return sleep;
    }

    bool cancelled = false;
    std::unique_ptr<Platform::ContinuousTimer> timer;
    std::shared_ptr<Completion> sleep;
};

// Groups the sources by provider and skips null ones. The order within a provider is kept because
// fetch() tries them in that order.
RefreshEngine::RefreshEngine(UsageStore *store, Auth::CredentialBroker *broker, SourceList sources, Now now,
                             Platform::ContinuousTimerFactory timers, QObject *parent)
    : QObject(parent), m_store(store), m_broker(broker), m_now(std::move(now)), m_timers(std::move(timers))
{
    if (!m_now)
        m_now = [] { return UsageCore::SystemClock().now(); };
    if (!m_timers)
        m_timers = Platform::realContinuousTimers();
    for (const auto &source : sources) {
        if (source)
            m_sources[source->provider()].append(source);
    }
}

RefreshEngine::~RefreshEngine()
{
    stop();
}

void RefreshEngine::start()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_loop)
        return;
    m_loop = std::make_shared<Loop>(m_timers());
    runLoop(m_loop);
}

// Ends the loop but not a pass in flight. m_loop is cleared before cancel(), so code resumed by
// the ending sleep already sees the engine as stopped and may call start() again.
void RefreshEngine::stop()
{
    if (!m_loop)
        return;
    const auto loop = std::move(m_loop);
    m_loop.reset();
    loop->cancel();
}

void RefreshEngine::setInterval(double seconds)
{
    const double old = m_interval;
    // NaN needs its own test: std::max(NaN, 30) compares false and would return NaN. An argument
    // of 10 gives 30.
    m_interval = std::isnan(seconds) ? minimumInterval : std::max(seconds, minimumInterval);
    // The running sleep was timed with the old interval, so the loop is replaced and works out its
    // delay anew. An unchanged value leaves the sleep alone.
    if (m_loop && m_interval != old) {
        stop();
        start();
    }
}

double RefreshEngine::delayUntilNextTick() const
{
    if (!m_lastFullPass)
        return 0;
    // With the last full pass at 1000 and an interval of 300, a clock at 1100 gives 200 and one at
    // 1400 gives 0. A clock set back to 500 gives 800, which is cut to 300.
    const double d = *m_lastFullPass + m_interval - m_now();
    if (std::isnan(d) || d < 0)
        return 0;
    // A wall clock set back never puts the next tick more than one
    // interval away.
    return std::min(d, m_interval);
}

std::optional<RefreshEngine::Backoff> RefreshEngine::backoff(const UsageCore::AccountID &account) const
{
    const auto it = m_backoff.constFind(account);
    if (it == m_backoff.constEnd())
        return std::nullopt;
    return *it;
}

// Takes the Loop by shared pointer so that it outlives stop(), which drops the engine's own
// reference. A replaced loop ends by its own flag, whatever its successor does.
QCoro::Task<void> RefreshEngine::runLoop(std::shared_ptr<Loop> loop)
{
    QPointer<RefreshEngine> self(this);
    try {
        bool sleptOut = false; // the last sleep ran to its end with no pass since
        while (self && !loop->cancelled) {
            const double delay = delayUntilNextTick();
            if (m_lastFullPass && delay > 0 && !sleptOut) {
                // Whether it ran out or was cancelled, look again from the top.
                const auto passBefore = m_lastFullPass;
                // If another full pass ran during the sleep, m_lastFullPass has moved, sleptOut
                // stays false and the next turn sleeps again. After a cancelled sleep sleptOut may
                // be true, but the loop condition ends the loop first.
                co_await Completion::wait(loop->startSleep(delay));
                // A full sleep on the continuous clock with no pass meanwhile
                // means the tick is due, even when the wall clock was set back.
                sleptOut = self && m_lastFullPass == passBefore;
                continue;
            }
            sleptOut = false;
            // A tick that falls into a running chain asks for no extra pass. The next turn works
            // out from m_lastFullPass whether one is still due.
            if (m_inFlight) {
                const auto chain = m_inFlight;
                co_await Completion::wait(chain);
            } else {
                const auto chain = startChain(Trigger::timer());
                co_await Completion::wait(chain);
            }
        }
    } catch (...) {
        qCWarning(UsageCore::lcRefresh).noquote()
            << QStringLiteral("Refresh loop ended: %1").arg(FetchFailure{std::current_exception()}.description());
    }
}

// The order does not decide who is fetched: refreshOnce() takes an account as soon as one of the
// triggers wants it.
QList<RefreshEngine::Trigger> RefreshEngine::Rerun::triggers() const
{
    QList<Trigger> list;
    for (const auto &account : signIns)
        list.append(Trigger::signIn(account));
    if (keyring)
        list.append(Trigger::keyring());
    if (latest)
        list.append(*latest);
    return list;
}

QCoro::Task<void> RefreshEngine::refresh(Trigger trigger)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_inFlight) {
        if (trigger.kind == Trigger::Kind::signIn) {
            if (!m_rerun.signIns.contains(trigger.account))
                m_rerun.signIns.append(trigger.account);
        } else if (trigger.kind == Trigger::Kind::keyring) {
            m_rerun.keyring = true;
        } else if (trigger.kind != Trigger::Kind::timer) {
            // The latest of manual, wake and network wins; a pending sign-in
            // pass is kept beside it.
            m_rerun.latest = trigger;
        }
        // The local copy keeps the Completion alive while waiting, since runChain() clears
        // m_inFlight before finishing it.
        const auto chain = m_inFlight;
        co_await Completion::wait(chain);
        co_return;
    }
    const auto chain = startChain(std::move(trigger));
    co_await Completion::wait(chain);
}

std::shared_ptr<Completion> RefreshEngine::startChain(Trigger trigger)
{
    auto chain = std::make_shared<Completion>();
    // Must come before runChain(): a QCoro task runs at once up to its first suspension and may
    // even end there. Set afterwards, m_inFlight would hold a finished chain and block later
    // passes.
    m_inFlight = chain;
    runChain(chain, std::move(trigger));
    return chain;
}

QCoro::Task<void> RefreshEngine::runChain(std::shared_ptr<Completion> chain, Trigger trigger)
{
    QPointer<RefreshEngine> self(this);
    try {
        m_rerun = Rerun();
        QList<Trigger> first;
        first.append(trigger);
        co_await refreshOnce(first);
        while (self && !m_rerun.isEmpty()) {
            const QList<Trigger> next = m_rerun.triggers();
            // Cleared before the pass, not after it, so that requests arriving while it runs are
            // kept for the next turn.
            m_rerun = Rerun();
            co_await refreshOnce(next);
        }
    } catch (...) {
        qCWarning(UsageCore::lcRefresh).noquote()
            << QStringLiteral("Refresh pass ended early: %1").arg(FetchFailure{std::current_exception()}.description());
    }
    // Cleared before finish(), so that a resumed waiter that calls refresh() starts a new chain
    // instead of joining this ended one. That is also why m_inFlight is compared with this chain.
    if (self && m_inFlight == chain)
        m_inFlight.reset();
    chain->finish();
    // Tested again because code resumed by finish() may have destroyed the engine.
    if (self)
        Q_EMIT self->passesFinished();
}

void RefreshEngine::reset(const UsageCore::AccountID &account)
{
    m_backoff.remove(account);
    m_waitingForKeyring.remove(account);
    m_store->setState(AccountState::idle(), account);
}

void RefreshEngine::keyringAnswered()
{
    // Accounts that have left the store are dropped first, so they alone cannot cause a pass. The
    // others stay in the set, because shouldFetch() picks a keyring pass's accounts from it.
    m_waitingForKeyring.removeIf([this](const UsageCore::AccountID &account) { return !m_store->account(account); });
    if (m_waitingForKeyring.isEmpty())
        return;
    qCInfo(UsageCore::lcRefresh).noquote() << QStringLiteral("The keyring answers again; fetching the accounts that waited for it");
    startKeyringPass(QPointer<RefreshEngine>(this));
}

} // namespace UsageEngine
