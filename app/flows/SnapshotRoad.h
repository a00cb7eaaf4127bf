#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/Clock.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/AccountState.h"
#include "UsageEngine/AlertEvent.h"
#include "UsageEngine/AlertState.h"
#include "UsageEngine/AppSettings.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace AppUI {
class Notifier;
}
namespace Platform {
class StatusItem;
}
namespace Updates {
class AppUpdater;
}
namespace UsageEngine {
class HistoryStore;
class UsageStore;
} // namespace UsageEngine

namespace App {

// Carries every recorded snapshot and every change of an account's state
// to the history, the alert rules and the notifications, and routes clicks
// on notifications back into the application. GUI thread only.
//
// The alert memory itself is the owner's: the road reads it through
// `alertState` and hands each new value to `commitState`, which keeps it
// and saves "alert-state.json" when it changed.
class SnapshotRoad : public QObject {
    Q_OBJECT
public:
    struct Services {
        UsageEngine::UsageStore *store = nullptr;
        UsageEngine::HistoryStore *history = nullptr;
        AppUI::Notifier *notifier = nullptr;
        std::shared_ptr<const UsageCore::Clock> clock;
        // The settings in force (alerts, clock style).
        std::function<UsageEngine::AppSettings()> settings;
        // The alert memory and its commit (keep, save when changed).
        std::function<UsageEngine::AlertState()> alertState;
        std::function<void(const UsageEngine::AlertState &)> commitState;
        // After the alerts of each Claude snapshot: the launcher switch.
        std::function<void()> afterClaudeSnapshot;
        // The popover: whether it is shown, the first visible status item
        // (null when none) and opening the popover under it.
        std::function<bool()> isPopoverShown;
        std::function<Platform::StatusItem *()> firstButton;
        std::function<void(Platform::StatusItem *)> togglePopover;
        // Shows that account's section in the popover.
        std::function<void(const UsageCore::AccountID &)> selectAccount;
        // The update bridge; null (or unset) when updates are off.
        std::function<Updates::AppUpdater *()> updater;
    };

    explicit SnapshotRoad(Services services, QObject *parent = nullptr);

    // The store's record callback: history, alert rules, alert commit, then
    // the launcher switch for Claude snapshots.
    void handleSnapshot(const UsageCore::UsageSnapshot &snapshot);
    // The store's state callback: one re-sign-in notice per account until a
    // good snapshot of it re-arms it.
    void stateChanged(const UsageCore::AccountID &account, const UsageEngine::AccountState &state);
    // Keeps (and saves) a changed state, then posts one notification per
    // event, in order.
    void commitAlerts(const QList<UsageEngine::AlertEvent> &events, const UsageEngine::AlertState &state);
    // The notifier's click callback: the account a notification names is
    // the one the popover shows.
    void notificationClicked(const QString &id);
    // The account of a "threshold|…", "reset|…" or "reauth|…" notification.
    static std::optional<UsageCore::AccountID> accountNamed(const QString &id);
    // "Tallybird notifications work", for the notifications pane.
    void postTestNotification();

    // The test notification's body for the given thresholds.
    static QString testBody(const QList<double> &thresholds);

private:
    Services m_services;
};

} // namespace App
