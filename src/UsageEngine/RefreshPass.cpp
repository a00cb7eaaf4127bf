// One refresh pass: which accounts are due, fetching them all at once, and
// the fallback over a provider's usage sources.
#include "UsageEngine/RefreshEngine.h"

#include "UsageCore/Log.h"
#include "UsageEngine/EngineError.h"

namespace UsageEngine {

// Decides for one account and one trigger; the order of the tests sets which trigger overrides
// what. A sign-in is judged before pause, re-authentication and backoff, a manual request only
// before backoff.
bool RefreshEngine::shouldFetch(const Account &account, const Trigger &trigger, UsageCore::Timestamp now) const
{
    if (trigger.kind == Trigger::Kind::signIn) {
        if (trigger.account == account.id)
            return true;
        // Another account's sign-in also fetches accounts that have no snapshot yet.
        return !m_store->snapshots().contains(account.id);
    }
    if (account.isPaused)
        return false;
    const auto state = m_store->states().constFind(account.id);
    if (state != m_store->states().constEnd() && state->kind == AccountState::Kind::needsReauth)
        return false;
    if (trigger.kind == Trigger::Kind::keyring)
        return m_waitingForKeyring.contains(account.id);
    if (trigger.kind == Trigger::Kind::manual)
        return true;
    const auto backoff = m_backoff.constFind(account.id);
    // With retryAt at 1300, a pass at 1299.5 fetches the account, since 0.5 is below the slack of
    // 1, while one at 1298 leaves it alone.
    if (backoff != m_backoff.constEnd() && backoff->retryAt - now >= retrySlack)
        return false;
    return true;
}

// Runs one pass for a set of triggers and returns when each due account's fetch has ended. The
// clock is read once, so due times, the last full pass and new retry times all count from the same
// moment.
QCoro::Task<void> RefreshEngine::refreshOnce(QList<Trigger> triggers)
{
    QPointer<RefreshEngine> self(this);
    const UsageCore::Timestamp now = m_now();

    bool full = false;
    bool timerOnly = true;
    for (const Trigger &t : triggers) {
        // Passes for some accounts only leave the next tick where it is.
        full = full || (t.kind != Trigger::Kind::signIn && t.kind != Trigger::Kind::keyring);
        timerOnly = timerOnly && t.kind == Trigger::Kind::timer;
    }
    // Set even when no account turns out to be due. Otherwise delayUntilNextTick() would stay at 0
    // and the timer loop would start passes without sleeping.
    if (full)
        m_lastFullPass = now;

    // A wall clock set back must not stall an account: no retry time lies
    // further ahead than the delay it was set with.
    for (auto &entry : m_backoff) {
        // With a delay of 300 and retryAt at 1300, a clock set back to 500 leaves 800 to wait, so
        // retryAt becomes 800, which is 300 ahead.
        if (entry.retryAt - now > entry.delay)
            entry.retryAt = now + entry.delay;
    }

    QList<Account> due;
    for (const Account &account : m_store->accounts()) {
        for (const Trigger &t : triggers) {
            if (shouldFetch(account, t, now)) {
                due.append(account);
                // One matching trigger is enough; going on could add the account twice and fetch
                // it twice.
                break;
            }
        }
    }
    if (due.isEmpty())
        co_return;

    // A pure timer pass leaves the shown states as they are until results arrive.
    if (!timerOnly) {
        for (const Account &account : due)
            m_store->setState(AccountState::refreshing(), account.id);
    }

    // Holds the full count before the first fetch starts. A fetch can end without suspending, for
    // example when no source is active, and a count built up step by step could then reach 0 too
    // early.
    auto remaining = std::make_shared<int>(int(due.size()));
    auto allApplied = std::make_shared<Completion>();
    for (const Account &account : due) {
        SourceList active;
        for (const auto &source : m_sources.value(account.provider)) {
            if (!m_disabledSources.contains(source->id()))
                active.append(source);
        }
        // Not awaited, so the fetches overlap. If all the provider's sources are disabled, the
        // empty list makes fetch() return a noSource failure.
        fetchAndApply(account, active, now, remaining, allApplied);
    }
    co_await Completion::wait(allApplied);
}

QCoro::Task<void> RefreshEngine::fetchAndApply(Account account, SourceList sources, UsageCore::Timestamp passStart,
                                               std::shared_ptr<int> remaining, std::shared_ptr<Completion> allApplied)
{
    QPointer<RefreshEngine> self(this);
    // Copied because `account` is moved into fetch() below, while the id is still needed for
    // applying and logging.
    const UsageCore::AccountID id = account.id;
    try {
        const FetchOutcome outcome = co_await fetch(std::move(account), m_broker, std::move(sources));
        if (self)
            apply(outcome, id, passStart);
    } catch (...) {
        // Nobody awaits this task: nothing may escape it.
        qCWarning(UsageCore::lcRefresh).noquote() << QStringLiteral("Fetch failed for account %1: %2")
                                                         .arg(id.rawValue, FetchFailure{std::current_exception()}.description());
    }
    // Stands outside the try block and the engine test, so a failed fetch or a destroyed engine
    // still counts down. A missed step would leave refreshOnce() waiting forever.
    if (--*remaining == 0)
        allApplied->finish();
}

// Tries the sources one after another and returns the first snapshot. When all fail, the first
// source's failure is returned, so that one, not a fallback's, decides the account's state and
// retry time.
QCoro::Task<FetchOutcome> RefreshEngine::fetch(Account account, QPointer<Auth::CredentialBroker> broker,
                                               SourceList sources)
{
    if (sources.isEmpty())
        co_return FetchFailure{std::make_exception_ptr(EngineError::noSource(account.provider))};
    std::optional<FetchFailure> first;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const auto source = sources.at(i);
        FetchOutcome outcome = co_await fetch(account, broker, source);
        if (std::holds_alternative<UsageCore::UsageSnapshot>(outcome)) {
            if (i > 0) {
                qCInfo(UsageCore::lcRefresh).noquote() << QStringLiteral("Used fallback %1 for account %2")
                                                              .arg(source->id().rawValue, account.id.rawValue);
            }
            co_return outcome;
        }
        const FetchFailure &failure = std::get<FetchFailure>(outcome);
        if (sources.size() > 1) {
            qCWarning(UsageCore::lcRefresh).noquote()
                << QStringLiteral("%1 failed for account %2: %3")
                       .arg(source->id().rawValue, account.id.rawValue, failure.description());
        }
        if (!first)
            first = failure;
    }
    // Holds a value here: the list is not empty, and each turn either returned or left `first`
    // set.
    co_return *first;
}

} // namespace UsageEngine
