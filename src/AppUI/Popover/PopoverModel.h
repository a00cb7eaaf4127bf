#pragma once

#include "AppUI/Popover/Dashboard.h"
#include "AppUI/Popover/DashboardRowMemo.h"
#include "UsageCore/AccountID.h"
#include "UsageCore/Clock.h"
#include "UsageCore/ClockStyle.h"
#include "UsageCore/ProviderID.h"
#include "UsageEngine/PopoverLayout.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace UsageEngine {
class ServiceStatusMonitor;
class UsageStore;
} // namespace UsageEngine

namespace AppUI {

// The state the popover, the detached window and all their views share: the
// two services the dashboard reads, the presentation state (clock style,
// layout, selected account, detached flag) and the callbacks through which
// the views reach the rest of the application. GUI thread only.
//
// Setters emit their signal only on a real change. Until the composition root
// installs the callbacks they answer none and do nothing.
class PopoverModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(UsageCore::ClockStyle clockStyle READ clockStyle WRITE setClockStyle NOTIFY clockStyleChanged)
    Q_PROPERTY(UsageEngine::PopoverLayout layout READ layout WRITE setLayout NOTIFY layoutChanged)
    Q_PROPERTY(bool isDetached READ isDetached WRITE setDetached NOTIFY detachedChanged)

public:
    // Both services must outlive the model; the monitor may be null (no
    // status lines).
    PopoverModel(UsageEngine::UsageStore *store, UsageEngine::ServiceStatusMonitor *statusMonitor,
                 QObject *parent = nullptr);
    ~PopoverModel() override;

    UsageEngine::UsageStore *store() const { return m_store; }
    UsageEngine::ServiceStatusMonitor *statusMonitor() const { return m_statusMonitor; }

    UsageCore::ClockStyle clockStyle() const { return m_clockStyle; }
    void setClockStyle(UsageCore::ClockStyle style);
    UsageEngine::PopoverLayout layout() const { return m_layout; }
    void setLayout(UsageEngine::PopoverLayout layout);
    // The account the user picked in the tabs; only a wish (see shownSection).
    const std::optional<UsageCore::AccountID> &selectedAccount() const { return m_selectedAccount; }
    void setSelectedAccount(const std::optional<UsageCore::AccountID> &account);
    bool isDetached() const { return m_detached; }
    void setDetached(bool detached);

    // Why saves fail while they wait to be tried again, one line each
    // ("Couldn't save settings: No space left on device"), for the footer;
    // set by the shell.
    const QStringList &saveProblems() const { return m_saveProblems; }
    void setSaveProblems(const QStringList &lines);

    // The wall clock the views read at every render (the real current time);
    // the system clock unless a test sets another. Not owned.
    const UsageCore::Clock &clock() const { return *m_clock; }
    void setClock(const UsageCore::Clock *clock);

    // Installed by the composition root.
    std::function<std::optional<UsageCore::Duration>()> nextRefresh;
    Dashboard::PrimarySource primarySource;
    Dashboard::SourceName sourceName;
    std::function<void()> onRefresh;
    std::function<void(UsageCore::ProviderID)> onSignIn;
    // "Sign In Again…" of an account's banner: a sign-in to its provider
    // that renews that account.
    std::function<void(UsageCore::ProviderID, const UsageCore::AccountID &)> onSignInAgain;
    // Installed by the popover controller.
    std::function<void()> onDetach;
    // Given the pointer position in global screen coordinates.
    std::function<void(const QPoint &)> onShowMenu;
    // The settings window (Ctrl+, in the popover).
    std::function<void()> onShowSettings;

    // The section to show: the selected account's, else the first; none
    // without sections. The selection itself is never changed here.
    std::optional<Dashboard::AccountSection> shownSection(const QList<Dashboard::AccountSection> &sections) const;
    // The dashboard at `now` (calls nextRefresh once). Rows of readings
    // unchanged since the last dashboard reuse their formatted texts.
    Dashboard dashboard(UsageCore::Timestamp now) const;
    // dashboard() as a view draws it: only the section shownSection() picks
    // is complete; the others hold what their tabs show.
    Dashboard shownDashboard(UsageCore::Timestamp now) const;
    // Brings a dashboard made here to `now` when none of the signals below
    // came since it was made (only the time moved): the parts that show the
    // time, the time zone, the locale or the lookups are made again (see
    // Dashboard::renewTimes). False when it cannot be, and it is to be made
    // afresh.
    bool renewTimes(Dashboard &dashboard, UsageCore::Timestamp now) const;

    // Safe callers for the views: each does nothing when the callback is empty.
    void refresh() const;
    void signIn(UsageCore::ProviderID provider) const;
    void signInAgain(UsageCore::ProviderID provider, const UsageCore::AccountID &account) const;
    void detach() const;
    void showMenu(const QPoint &globalPosition) const;
    void showSettings() const;

Q_SIGNALS:
    void clockStyleChanged();
    void layoutChanged();
    void selectedAccountChanged();
    void detachedChanged();
    void saveProblemsChanged();
    // The store's accounts, snapshots, states or last refresh time, or the
    // service statuses changed (every signal, not coalesced).
    void dataChanged();
    // The application's language changed: every text is to be made again.
    void languageChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Dashboard make(UsageCore::Timestamp now, const std::optional<UsageCore::AccountID> &detailedOnly) const;
    // Where the account shown lies among `items` (sections or accounts).
    template <typename Items>
    qsizetype shownIndex(const Items &items) const;
    // QTimeZone::systemTimeZone(), whose making costs more than asking
    // for the system's zone id.
    const QTimeZone &systemZone() const;

    UsageEngine::UsageStore *m_store;
    UsageEngine::ServiceStatusMonitor *m_statusMonitor;
    UsageCore::ClockStyle m_clockStyle = UsageCore::ClockStyle::system;
    UsageEngine::PopoverLayout m_layout = UsageEngine::PopoverLayout::cards;
    std::optional<UsageCore::AccountID> m_selectedAccount;
    bool m_detached = false;
    QStringList m_saveProblems;
    std::unique_ptr<UsageCore::SystemClock> m_systemClock;
    const UsageCore::Clock *m_clock;
    mutable DashboardRowMemo m_rowMemo;
    // The system's time zone, made again only when its id changes.
    mutable QByteArray m_zoneId;
    mutable QTimeZone m_zone;
};

} // namespace AppUI
