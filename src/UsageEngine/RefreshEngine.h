#pragma once

#include "Auth/CredentialBroker.h"
#include "Platform/ContinuousTimer.h"
#include "UsageCore/AccountID.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/SourceID.h"
#include "UsageCore/Timestamp.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/Account.h"
#include "UsageEngine/Completion.h"
#include "UsageEngine/UsageSource.h"
#include "UsageEngine/UsageStore.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace UsageEngine {

// A fetch that failed: the error as thrown, kept whole so that its kind
// (a 401, a Retry-After, a sign-in that must be renewed) can be looked at.
struct FetchFailure {
    std::exception_ptr error;
    // The error's user-facing text.
    QString description() const;
};

// What fetching one account gave: its snapshot or why not.
using FetchOutcome = std::variant<UsageCore::UsageSnapshot, FetchFailure>;

// Decides when usage is fetched: one loop on the continuous clock runs a
// pass every `interval` seconds, other parts of the application ask for
// passes (refresh command, wake, network back, sign-in), and only one pass
// runs at a time. A pass fetches every due account at once and applies the
// results in the order they arrive. GUI thread only.
class RefreshEngine : public QObject {
    Q_OBJECT
public:
    // Why a pass runs. keyring: the keyring answers again after keeping
    // fetches waiting; it fetches those accounts only.
    struct Trigger {
        enum class Kind { signIn, timer, manual, wake, network, keyring };
        Kind kind = Kind::timer;
        UsageCore::AccountID account; // signIn only

        static Trigger signIn(UsageCore::AccountID account) { return {Kind::signIn, std::move(account)}; }
        static Trigger timer() { return {Kind::timer, {}}; }
        static Trigger manual() { return {Kind::manual, {}}; }
        static Trigger wake() { return {Kind::wake, {}}; }
        static Trigger network() { return {Kind::network, {}}; }
        static Trigger keyring() { return {Kind::keyring, {}}; }

        friend bool operator==(const Trigger &a, const Trigger &b)
        {
            return a.kind == b.kind && (a.kind != Kind::signIn || a.account == b.account);
        }
    };

    // Per account: consecutive failed fetches and the time before which
    // timer, wake and network passes leave it alone.
    struct Backoff {
        int failures = 0;
        UsageCore::Timestamp retryAt = 0;
        UsageCore::Duration delay = 0; // the delay retryAt was set with
    };

    using Now = std::function<UsageCore::Timestamp()>;
    using SourceList = QList<std::shared_ptr<const UsageSource>>;

    static constexpr double defaultInterval = 300;
    static constexpr double minimumInterval = 30;
    static constexpr double maximumBackoff = 900;
    // The longest Retry-After that is honoured.
    static constexpr double maximumRetryAfter = 86400;
    // A retry time less than this ahead of a pass counts as reached: the
    // wall clock may read a little behind the continuous clock the tick
    // came from.
    static constexpr double retrySlack = 1;

    // `now` defaults to the system wall clock; `timers` to real continuous
    // timers. The store and broker must outlive the engine.
    RefreshEngine(UsageStore *store, Auth::CredentialBroker *broker, SourceList sources, Now now = {},
                  Platform::ContinuousTimerFactory timers = {}, QObject *parent = nullptr);
    ~RefreshEngine() override;

    UsageStore *store() const { return m_store; }

    // Starts the timer loop unless it runs; stop() ends it (a pass in
    // flight goes on).
    void start();
    void stop();
    bool isRunning() const { return m_loop != nullptr; }

    double interval() const { return m_interval; }
    // Never below 30 s (NaN counts as 30); a real change replaces a running
    // loop at once.
    void setInterval(double seconds);

    QSet<UsageCore::SourceID> disabledSources() const { return m_disabledSources; }
    void setDisabledSources(QSet<UsageCore::SourceID> sources) { m_disabledSources = std::move(sources); }

    std::optional<UsageCore::Timestamp> lastFullPass() const { return m_lastFullPass; }
    // Seconds until the loop's next timer pass; 0 when due or before the
    // first full pass.
    double delayUntilNextTick() const;
    // A provider's sources in the order given (disabled ones included).
    SourceList sources(UsageCore::ProviderID provider) const { return m_sources.value(provider); }
    std::optional<Backoff> backoff(const UsageCore::AccountID &account) const;
    // Whether the last fetch of an account, or of any, waited for the
    // keyring past its time-out (a keyring pass fetches those).
    bool waitsForKeyring(const UsageCore::AccountID &account) const { return m_waitingForKeyring.contains(account); }
    bool isWaitingForKeyring() const { return !m_waitingForKeyring.isEmpty(); }
    bool isPassInFlight() const { return m_inFlight != nullptr; }

    // Runs a pass for the trigger, or joins the pass chain in flight (asking
    // it for one more pass); returns when that chain has ended.
    QCoro::Task<void> refresh(Trigger trigger);
    // Forgets the account's backoff and sets it idle (after a sign-in).
    void reset(const UsageCore::AccountID &account);
    // The keyring answers again: the accounts whose fetch waited for it are
    // fetched now (nothing happens when none did).
    void keyringAnswered();

    // Whether an error means the account must sign in again.
    static bool requiresReauth(const std::exception_ptr &error);
    // The fallback chain over an account's active sources.
    static QCoro::Task<FetchOutcome> fetch(Account account, QPointer<Auth::CredentialBroker> broker,
                                           SourceList sources);
    // One source, with one retry on fresh tokens after a 401.
    static QCoro::Task<FetchOutcome> fetch(Account account, QPointer<Auth::CredentialBroker> broker,
                                           std::shared_ptr<const UsageSource> source);

Q_SIGNALS:
    // A pass and the passes asked for during it have ended.
    void passesFinished();

private:
    class Loop;

    // What the chain in flight is still asked to do.
    struct Rerun {
        std::optional<Trigger> latest; // the last manual, wake or network request
        QList<UsageCore::AccountID> signIns;
        bool keyring = false;
        bool isEmpty() const { return !latest && signIns.isEmpty() && !keyring; }
        QList<Trigger> triggers() const;
    };

    QCoro::Task<void> runLoop(std::shared_ptr<Loop> loop);
    std::shared_ptr<Completion> startChain(Trigger trigger);
    QCoro::Task<void> runChain(std::shared_ptr<Completion> chain, Trigger trigger);
    QCoro::Task<void> refreshOnce(QList<Trigger> triggers);
    QCoro::Task<void> fetchAndApply(Account account, SourceList sources, UsageCore::Timestamp passStart,
                                    std::shared_ptr<int> remaining, std::shared_ptr<Completion> allApplied);
    bool shouldFetch(const Account &account, const Trigger &trigger, UsageCore::Timestamp now) const;
    // A failure's retry time counts from the pass's start, the time its
    // ticks count from, so that the retry falls on the tick it names.
    void apply(const FetchOutcome &outcome, const UsageCore::AccountID &account, UsageCore::Timestamp passStart);

    UsageStore *m_store;
    QPointer<Auth::CredentialBroker> m_broker;
    QHash<UsageCore::ProviderID, SourceList> m_sources;
    QSet<UsageCore::SourceID> m_disabledSources;
    Now m_now;
    Platform::ContinuousTimerFactory m_timers;
    double m_interval = defaultInterval;
    std::optional<UsageCore::Timestamp> m_lastFullPass;
    std::shared_ptr<Completion> m_inFlight;
    Rerun m_rerun;
    std::shared_ptr<Loop> m_loop;
    QHash<UsageCore::AccountID, Backoff> m_backoff;
    QSet<UsageCore::AccountID> m_waitingForKeyring;
};

} // namespace UsageEngine
