#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/MetricRef.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/Account.h"
#include "UsageEngine/AccountState.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace UsageEngine {

using AccountList = QList<Account>;
using SnapshotMap = QHash<UsageCore::AccountID, UsageCore::UsageSnapshot>;
using StateMap = QHash<UsageCore::AccountID, AccountState>;

// The one observable place holding the accounts, the latest snapshot of each
// account and each account's refresh state while the application runs. It
// never fetches, saves or decides anything. GUI thread only.
//
// Change signals: a whole-value assignment (setAccounts, setSnapshots,
// setStates, setLastRefresh) signals only when the value really changed; the
// keyed updates inside record(), setState() and markStale() signal every
// time. Observers that redraw coalesce on their side.
class UsageStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(UsageEngine::AccountList accounts READ accounts WRITE setAccounts NOTIFY accountsChanged)
    Q_PROPERTY(UsageEngine::SnapshotMap snapshots READ snapshots WRITE setSnapshots NOTIFY snapshotsChanged)
    Q_PROPERTY(UsageEngine::StateMap states READ states WRITE setStates NOTIFY statesChanged)

public:
    explicit UsageStore(AccountList accounts = {}, QObject *parent = nullptr);

    const AccountList &accounts() const { return m_accounts; }
    const SnapshotMap &snapshots() const { return m_snapshots; }
    const StateMap &states() const { return m_states; }
    std::optional<UsageCore::Timestamp> lastRefresh() const { return m_lastRefresh; }

    // Replaces the account list and forgets the snapshots and states of
    // accounts no longer listed.
    void setAccounts(const AccountList &accounts);
    void setSnapshots(const SnapshotMap &snapshots);
    void setStates(const StateMap &states);
    void setLastRefresh(std::optional<UsageCore::Timestamp> lastRefresh);

    // The first listed account with this identifier.
    std::optional<Account> account(const UsageCore::AccountID &id) const;
    // The reading of the reference's metric in its account's latest snapshot.
    std::optional<UsageCore::MetricReading> reading(const UsageCore::MetricRef &ref) const;

    // Stores a fetched snapshot whole, sets the account's state to ok
    // (without the state callback), moves lastRefresh to the snapshot's
    // fetch time, then calls onRecord.
    void record(const UsageCore::UsageSnapshot &snapshot);
    // Stores a state; calls onStateChange when it differs from the state
    // held before (no state before counts as different).
    void setState(const AccountState &state, const UsageCore::AccountID &id);
    // Marks every reading of the account's latest snapshot stale.
    void markStale(const UsageCore::AccountID &id);

    // Installed once by the composition root.
    std::function<void(const UsageCore::UsageSnapshot &)> onRecord;
    std::function<void(const UsageCore::AccountID &, const AccountState &)> onStateChange;

Q_SIGNALS:
    void accountsChanged();
    void snapshotsChanged();
    void statesChanged();
    void lastRefreshChanged();

private:
    AccountList m_accounts;
    SnapshotMap m_snapshots;
    StateMap m_states;
    std::optional<UsageCore::Timestamp> m_lastRefresh;
};

} // namespace UsageEngine
