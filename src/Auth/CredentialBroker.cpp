/*
 * Every operation works on one table of entries, keyed by account and used from one thread without
 * a lock. validTokens() fills an entry through loadIfNeeded() and, when the set must be renewed,
 * goes to refresh(), which joins the entry's flight or starts runRefresh(); that puts the new set
 * in the entry, starts persist() and settles the flight. Other calls can run at each co_await and
 * may remove or replace the entry or destroy the broker. The coroutines therefore carry an account
 * and a generation across a wait, then look the entry up again.
 */
#include "Auth/CredentialBroker.h"

#include "Auth/OAuthError.h"
#include "UsageCore/Clock.h"
#include "UsageCore/ErrorText.h"
#include "UsageCore/Log.h"

#include <QPointer>
#include <QThread>

namespace Auth {

using UsageCore::AccountID;

namespace {

CredentialKey keyFor(const AccountID &account)
{
    return CredentialKey::oauthKey(account);
}

} // namespace

CredentialBroker::CredentialBroker(std::shared_ptr<TokenStore> store, Refreshers refreshers,
                                   UsageCore::Duration leeway, Now now, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_refreshers(std::move(refreshers)), m_leeway(leeway),
      m_now(std::move(now))
{
    if (!m_now) {
        m_now = [] { return UsageCore::SystemClock().now(); };
    }
}

CredentialBroker::~CredentialBroker()
{
    // Waiters of refreshes still in flight must not hang.
    for (auto &entry : m_entries) {
        // Callers suspended in refresh() get the cancelled error from here, since runRefresh() can
        // no longer reach the entry once the broker is gone.
        if (entry.refresh) {
            entry.refresh->cancel();
            entry.refresh->fail(std::make_exception_ptr(OAuthError::cancelled()));
        }
    }
}

void CredentialBroker::setStatusHandler(StatusHandler handler)
{
    m_onStatusChange = std::move(handler);
}

void CredentialBroker::registerAccount(const AccountID &account, UsageCore::ProviderID provider,
                                       CredentialOrigin origin)
{
    if (m_entries.contains(account))
        return;
    Entry entry;
    entry.provider = provider;
    entry.origin = origin;
    // One counter serves all accounts and is raised before use: the first entry gets 1, and an
    // account removed and added again gets a new number, so work begun for its former entry can be
    // told apart.
    entry.generation = ++m_generations;
    m_entries.insert(account, std::move(entry));
}

QCoro::Task<void> CredentialBroker::signedIn(AccountID account, UsageCore::ProviderID provider, TokenSet tokens,
                                             CredentialOrigin origin, std::optional<KeyringWait> wait)
{
    // The broker may be destroyed while the save is pending. The QPointer shows that afterwards,
    // and the local shared_ptr keeps the store alive until the save has ended.
    QPointer<CredentialBroker> self(this);
    const auto store = m_store;
    tokens.rememberForRedaction();
    if (wait)
        co_await store->saveWaiting(tokens, keyFor(account), *wait);
    else
        co_await store->save(tokens, keyFor(account));
    if (!self)
        co_return;
    // Built from scratch, so a needsReauth status, a refresh and the unsaved and saving flags of
    // the former entry all go with it.
    Entry entry;
    entry.provider = provider;
    entry.origin = origin;
    entry.tokens = std::move(tokens);
    entry.generation = ++m_generations;
    // A refresh still running for the former entry keeps running for its
    // waiters, but its result is no longer taken (the generation moved on).
    m_entries.insert(account, std::move(entry));
    setStatus(Status::valid(), account);
}

QCoro::Task<void> CredentialBroker::remove(AccountID account)
{
    const auto it = m_entries.find(account);
    if (it != m_entries.end()) {
        // Only asks the refresh to stop. runRefresh() holds the flight itself and still settles
        // it: with no entry left to match, even a successful result ends as cancelled for its
        // waiters.
        if (it->refresh)
            it->refresh->cancel();
        // Erased before the store is asked, so validTokens() refuses the account at once, and a
        // refresh or write that resumes during the deletion finds no entry to update.
        m_entries.erase(it);
    }
    const auto store = m_store;
    co_await store->remove(keyFor(account));
}

std::optional<CredentialBroker::Status> CredentialBroker::status(const AccountID &account) const
{
    const auto it = m_entries.constFind(account);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return it->status;
}

// Works for an account that was never registered too: the stored set is then returned without
// being held.
QCoro::Task<std::optional<TokenSet>> CredentialBroker::peek(AccountID account)
{
    co_return co_await loadIfNeeded(account);
}

// Finds the entry only if it is still the one the caller started with. The pointer leads into the
// hash, and an insertion or removal can invalidate it, so it must be fetched again after each
// co_await.
CredentialBroker::Entry *CredentialBroker::currentEntry(const AccountID &account, quint64 generation)
{
    const auto it = m_entries.find(account);
    if (it == m_entries.end() || it->generation != generation)
        return nullptr;
    return &*it;
}

QCoro::Task<std::optional<TokenSet>> CredentialBroker::loadIfNeeded(AccountID account)
{
    QPointer<CredentialBroker> self(this);
    // Stays empty for an unknown account; what the store returns is then handed back but kept
    // nowhere.
    std::optional<quint64> generation;
    if (const auto it = m_entries.constFind(account); it != m_entries.constEnd()) {
        if (it->tokens)
            co_return it->tokens;
        generation = it->generation;
    }
    const auto store = m_store;
    auto loaded = co_await store->load(keyFor(account));
    if (loaded)
        loaded->rememberForRedaction();
    if (!self || !generation)
        co_return loaded;
    if (Entry *entry = currentEntry(account, *generation)) {
        // Tokens that arrived while the store was read (a refresh, a
        // sign-in) are newer than what was read.
        if (entry->tokens) {
            const std::optional<TokenSet> held = entry->tokens; // co_return would move from an lvalue
            co_return held;
        }
        // When the store had nothing, the entry stays without tokens and the next call reads the
        // store again.
        entry->tokens = loaded;
    }
    co_return loaded;
}

QCoro::Task<TokenSet> CredentialBroker::validTokens(AccountID account, std::optional<QString> rejected)
{
    // The entries have no lock, so calls must come from the thread this object lives on. Debug
    // builds check it.
    Q_ASSERT(QThread::currentThread() == thread());
    QPointer<CredentialBroker> self(this);
    {
        // The block ends this iterator's life before the first co_await, after which it might no
        // longer be valid.
        const auto it = m_entries.constFind(account);
        if (it == m_entries.constEnd())
            throw OAuthError::invalidGrant();
        // Answered without reading the store or asking the provider again; signedIn() lifts this
        // by replacing the entry.
        if (it->status.kind == Status::Kind::needsReauth)
            throw OAuthError::invalidGrant();
    }
    const auto tokens = co_await loadIfNeeded(account);
    if (!self)
        throw OAuthError::cancelled();
    // Looked up anew, because remove() or signedIn() may have run while the tokens were loading.
    const auto it = m_entries.constFind(account);
    if (it == m_entries.constEnd())
        throw OAuthError::invalidGrant(); // signed out meanwhile
    if (!tokens) {
        setStatus(Status::needsReauth(QStringLiteral("Not signed in")), account);
        throw OAuthError::invalidGrant();
    }
    // Renewed tokens a write could not store yet are tried again.
    if (it->unsaved && !it->saving)
        persist(account, it->generation);
    if (rejected) {
        // Say two callers were both refused with token A. The first one's refresh replaces A by B;
        // the second then passes A, finds B held and gets B without another refresh. Had it come
        // during the refresh, A would still be held and it would join that flight below.
        if (*rejected != tokens->accessToken)
            co_return *tokens; // someone else has renewed them already
        co_return co_await refresh(account);
    }
    // A set without an expiry is handed out until a caller reports its access token as rejected.
    if (!tokens->expiresAt)
        co_return *tokens;
    if (!tokens->needsRefresh(m_now(), m_leeway))
        co_return *tokens;
    co_return co_await refresh(account);
}

QCoro::Task<TokenSet> CredentialBroker::refresh(AccountID account)
{
    // Nothing suspends between this lookup and storing the new flight, so two callers cannot both
    // start a refresh for the same entry.
    const auto it = m_entries.find(account);
    if (it != m_entries.end() && it->refresh)
        co_return co_await RefreshFlight::join(it->refresh);
    if (it == m_entries.end() || !it->tokens)
        throw OAuthError::invalidGrant();
    // An imported set is thus used until it needs renewal; from then on validTokens() throws this
    // error.
    if (it->origin == CredentialOrigin::imported)
        throw OAuthError::refreshNotAllowed();
    // A provider without a refresher yields a null pointer here.
    const auto refresher = m_refreshers.value(it->provider);
    if (!refresher)
        throw OAuthError::refreshNotAllowed();

    auto flight = std::make_shared<RefreshFlight>();
    // Stored before the status handler and runRefresh() run. A handler that asks for tokens joins
    // this flight, and a refresh that ends without suspending finds the pointer in place to reset.
    it->refresh = flight;
    const quint64 generation = it->generation;
    const TokenSet current = *it->tokens;
    setStatus(Status::refreshing(), account);
    // Runs on its own, not as part of the first caller, and takes copies because the entry may
    // vanish meanwhile. The join below uses the local flight, as the entry's pointer may already
    // be reset.
    runRefresh(flight, account, generation, refresher, current);
    co_return co_await RefreshFlight::join(flight);
}

QCoro::Task<void> CredentialBroker::runRefresh(std::shared_ptr<RefreshFlight> flight, AccountID account,
                                               quint64 generation, std::shared_ptr<TokenRefreshing> refresher,
                                               TokenSet tokens)
{
    QPointer<CredentialBroker> self(this);
    const QString id = account.rawValue;
    std::exception_ptr error;
    try {
        const TokenSet fresh = co_await refresher->refresh(tokens, QPointer<HTTP::CancelToken>(flight->cancelToken()));
        if (!self || flight->isFinished())
            co_return;
        // A result for an account that was signed out, or signed in anew,
        // meanwhile is dropped: it must never write tokens back.
        Entry *entry = currentEntry(account, generation);
        // Caught below, where the entry is again not found: no status changes, and the waiters get
        // the cancelled error.
        if (!entry)
            throw OAuthError::cancelled();
        // The provider may have retired the former refresh token already:
        // the new set is held and used from now on, whenever the keyring
        // takes it.
        entry->tokens = fresh;
        // Must be set before persist(), whose loop writes only while it is set.
        entry->unsaved = true;
        // Reset before setStatus(), whose handler may call back into the broker: a new request
        // then sees the fresh set and no finished flight. The entry pointer is not used after the
        // handler has run.
        entry->refresh.reset();
        qCInfo(UsageCore::lcAuth).noquote() << QStringLiteral("Refreshed tokens for account %1").arg(id);
        setStatus(Status::valid(), account);
        persist(account, generation);
        flight->succeed(fresh);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || flight->isFinished()) {
        flight->fail(error);
        co_return;
    }
    // Only an OAuthError can demand a new sign-in; any other exception, such as a network failure,
    // counts as passing.
    bool needsReauth = false;
    QString reason;
    try {
        std::rethrow_exception(error);
    } catch (const OAuthError &e) {
        needsReauth = e.requiresReauth();
        reason = e.description();
    } catch (...) {
    }
    Entry *entry = currentEntry(account, generation);
    if (needsReauth) {
        qCWarning(UsageCore::lcAuth).noquote()
            << QStringLiteral("Refresh rejected for account %1; sign-in required").arg(id);
        if (entry) {
            entry->refresh.reset();
            setStatus(Status::needsReauth(reason), account);
        }
    } else {
        qCWarning(UsageCore::lcAuth).noquote()
            << QStringLiteral("Refresh failed for account %1: %2").arg(id, UsageCore::errorText(error));
        if (entry) {
            entry->refresh.reset();
            // Valid although the refresh failed: the former set is still held, and the next
            // validTokens() that finds it due or rejected starts a new flight.
            setStatus(Status::valid(), account);
        }
    }
    flight->fail(error);
}

QCoro::Task<void> CredentialBroker::persist(AccountID account, quint64 generation)
{
    QPointer<CredentialBroker> self(this);
    const auto store = m_store;
    Entry *entry = currentEntry(account, generation);
    // One writer per entry: a second call leaves its newer set to the loop already running.
    if (!entry || entry->saving)
        co_return;
    entry->saving = true;
    try {
        // If a refresh brings set B while A is being written, unsaved is true again when A's write
        // ends, so the loop goes round once more and writes B.
        while (entry && entry->unsaved && entry->tokens) {
            const TokenSet tokens = *entry->tokens;
            entry->unsaved = false; // a refresh meanwhile sets it again
            std::exception_ptr error;
            try {
                co_await store->saveWaiting(tokens, keyFor(account),
                                            KeyringWait{saveWait, {}, KeyringWait::LateWrite::keep});
            } catch (...) {
                error = std::current_exception();
            }
            if (!self)
                co_return;
            // Signed out, or signed in anew, meanwhile: that removal or that
            // sign-in's write lands after this one, and nothing more is
            // written for the former entry.
            entry = currentEntry(account, generation);
            if (entry && error) {
                // The loop is left with the flag set. Going round instead would retry a failing
                // keyring without pause.
                entry->unsaved = true;
                qCWarning(UsageCore::lcAuth).noquote()
                    << QStringLiteral("Saving renewed tokens for account %1 failed: %2; they are kept and saved later")
                           .arg(account.rawValue, UsageCore::errorText(error));
                break;
            }
        }
    } catch (...) {
        // Nobody awaits this task: nothing may escape it.
        qCWarning(UsageCore::lcAuth).noquote() << QStringLiteral("Saving renewed tokens for account %1 failed: %2")
                                                        .arg(account.rawValue, UsageCore::errorText(std::current_exception()));
    }
    if (self) {
        // Matched by generation, since an entry from a later sign-in has its own saving flag and
        // perhaps its own writer.
        if (Entry *current = currentEntry(account, generation))
            current->saving = false;
    }
}

void CredentialBroker::setStatus(const Status &status, const AccountID &account)
{
    const auto it = m_entries.find(account);
    if (it == m_entries.end())
        return;
    // The reason is compared too, so needsReauth with another reason counts as a change.
    const bool changed = !(it->status == status);
    // Stored before the handler is called, so that status() already gives the new value inside it.
    it->status = status;
    if (changed && m_onStatusChange)
        m_onStatusChange(account, status);
}

} // namespace Auth
