/*
 * Holds accounts, snapshots and states and announces changes to them. The whole-value setters
 * compare first and return early when nothing differs; the keyed updates write into the maps
 * directly and then signal. Signals are emitted right after each write, so a directly connected
 * observer runs in the middle of a longer update.
 */
#include "UsageEngine/UsageStore.h"

#include <QSet>

namespace UsageEngine {

UsageStore::UsageStore(AccountList accounts, QObject *parent) : QObject(parent)
{
    setAccounts(accounts);
}

void UsageStore::setAccounts(const AccountList &accounts)
{
    if (!(accounts == m_accounts)) {
        m_accounts = accounts;
        Q_EMIT accountsChanged();
    }
    // Runs even when the list is unchanged, so entries of unlisted accounts are dropped on any
    // call.
    QSet<UsageCore::AccountID> listed;
    for (const Account &a : m_accounts)
        listed.insert(a.id);
    // Pruned in a copy, so that setSnapshots() can compare it with the current map and stay silent
    // when nothing was removed.
    SnapshotMap snapshots = m_snapshots;
    snapshots.removeIf([&](const SnapshotMap::iterator &it) { return !listed.contains(it.key()); });
    setSnapshots(snapshots);
    StateMap states = m_states;
    states.removeIf([&](const StateMap::iterator &it) { return !listed.contains(it.key()); });
    setStates(states);
}

void UsageStore::setSnapshots(const SnapshotMap &snapshots)
{
    if (snapshots == m_snapshots)
        return;
    m_snapshots = snapshots;
    Q_EMIT snapshotsChanged();
}

void UsageStore::setStates(const StateMap &states)
{
    if (states == m_states)
        return;
    m_states = states;
    Q_EMIT statesChanged();
}

void UsageStore::setLastRefresh(std::optional<UsageCore::Timestamp> lastRefresh)
{
    if (lastRefresh == m_lastRefresh)
        return;
    m_lastRefresh = lastRefresh;
    Q_EMIT lastRefreshChanged();
}

std::optional<Account> UsageStore::account(const UsageCore::AccountID &id) const
{
    for (const Account &a : m_accounts) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

std::optional<UsageCore::MetricReading> UsageStore::reading(const UsageCore::MetricRef &ref) const
{
    const auto it = m_snapshots.constFind(ref.account);
    if (it == m_snapshots.constEnd())
        return std::nullopt;
    return (*it)[ref.metric];
}

void UsageStore::record(const UsageCore::UsageSnapshot &snapshot)
{
    m_snapshots.insert(snapshot.account, snapshot);
    // An observer called here sees the new snapshot but still the old state and lastRefresh;
    // onRecord, called last, sees all three updated.
    Q_EMIT snapshotsChanged();
    m_states.insert(snapshot.account, AccountState::ok());
    Q_EMIT statesChanged();
    setLastRefresh(snapshot.fetchedAt);
    if (onRecord)
        onRecord(snapshot);
}

void UsageStore::setState(const AccountState &state, const UsageCore::AccountID &id)
{
    const auto old = m_states.constFind(id);
    // Worked out before the insert, which overwrites the old value and may invalidate the
    // iterator.
    const bool changed = old == m_states.constEnd() || !(*old == state);
    m_states.insert(id, state);
    Q_EMIT statesChanged();
    if (changed && onStateChange)
        onStateChange(id, state);
}

void UsageStore::markStale(const UsageCore::AccountID &id)
{
    const auto it = m_snapshots.find(id);
    if (it == m_snapshots.end())
        return;
    // Changes the stored readings in place; the next record() replaces them together with their
    // stale marks.
    for (auto &reading : it->readings)
        reading.isStale = true;
    Q_EMIT snapshotsChanged();
}

} // namespace UsageEngine
