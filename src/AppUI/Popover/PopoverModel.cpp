/*
 * Holds what the popover's views share and builds dashboards from the store, the service statuses
 * and the callbacks. Changes in either service are passed on as one dataChanged signal, on which a
 * view can ask for a new dashboard. Both ways to build one meet in make(), which shares the row
 * memo and the cached time zone with renewTimes(). Actions of the views leave through forwarding
 * methods that do nothing until a callback is installed.
 */
#include "AppUI/Popover/PopoverModel.h"

#include "UsageEngine/ServiceStatusMonitor.h"
#include "UsageEngine/UsageStore.h"

#include <QCoreApplication>
#include <QEvent>

namespace AppUI {

PopoverModel::PopoverModel(UsageEngine::UsageStore *store, UsageEngine::ServiceStatusMonitor *statusMonitor,
                           QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_statusMonitor(statusMonitor)
    , m_systemClock(std::make_unique<UsageCore::SystemClock>())
    , m_clock(m_systemClock.get())
{
    using UsageEngine::UsageStore;
    // Signals are connected straight to a signal, so a refresh that changes several things emits
    // dataChanged several times.
    connect(store, &UsageStore::accountsChanged, this, &PopoverModel::dataChanged);
    connect(store, &UsageStore::snapshotsChanged, this, &PopoverModel::dataChanged);
    connect(store, &UsageStore::statesChanged, this, &PopoverModel::dataChanged);
    connect(store, &UsageStore::lastRefreshChanged, this, &PopoverModel::dataChanged);
    if (statusMonitor)
        connect(statusMonitor, &UsageEngine::ServiceStatusMonitor::statusesChanged, this,
                &PopoverModel::dataChanged);
    // Kept texts are in the language they were made in.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool PopoverModel::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of every object in it, hence the check of
    // the receiver. The memo is emptied before the signal, or views rendering in response would
    // get rows in the old language.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange) {
        m_rowMemo = DashboardRowMemo();
        Q_EMIT languageChanged();
    }
    return QObject::eventFilter(watched, event);
}

PopoverModel::~PopoverModel() = default;

void PopoverModel::setSaveProblems(const QStringList &lines)
{
    if (lines == m_saveProblems)
        return;
    m_saveProblems = lines;
    Q_EMIT saveProblemsChanged();
}

void PopoverModel::setClockStyle(UsageCore::ClockStyle style)
{
    if (m_clockStyle == style)
        return;
    // Stored before the signal is emitted, as in the other setters, so a slot that reads the model
    // gets the new value.
    m_clockStyle = style;
    Q_EMIT clockStyleChanged();
}

void PopoverModel::setLayout(UsageEngine::PopoverLayout layout)
{
    if (m_layout == layout)
        return;
    m_layout = layout;
    Q_EMIT layoutChanged();
}

void PopoverModel::setSelectedAccount(const std::optional<UsageCore::AccountID> &account)
{
    if (m_selectedAccount == account)
        return;
    m_selectedAccount = account;
    Q_EMIT selectedAccountChanged();
}

void PopoverModel::setDetached(bool detached)
{
    if (m_detached == detached)
        return;
    m_detached = detached;
    Q_EMIT detachedChanged();
}

void PopoverModel::setClock(const UsageCore::Clock *clock)
{
    // Null goes back to the model's own system clock, so clock() has an object to refer to.
    m_clock = clock ? clock : m_systemClock.get();
}

std::optional<Dashboard::AccountSection>
PopoverModel::shownSection(const QList<Dashboard::AccountSection> &sections) const
{
    if (sections.isEmpty())
        return std::nullopt;
    return sections.at(shownIndex(sections));
}

// Gives 0 for an empty list too, so callers check for that before using the index. With accounts
// a, b, c and b selected it gives 1; once b is removed it gives 0, and b is shown again if it
// returns.
template <typename Items>
qsizetype PopoverModel::shownIndex(const Items &items) const
{
    // The selected account when it is among them, else the first.
    if (m_selectedAccount) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i).id.rawValue == m_selectedAccount->rawValue)
                return i;
        }
    }
    return 0;
}

Dashboard PopoverModel::dashboard(UsageCore::Timestamp now) const
{
    return make(now, std::nullopt);
}

// The account is picked from the store's list by the same rule shownSection() applies to the
// finished sections, so the detailed section is the one shown as long as both keep the same order.
Dashboard PopoverModel::shownDashboard(UsageCore::Timestamp now) const
{
    const UsageEngine::AccountList &accounts = m_store->accounts();
    if (accounts.isEmpty())
        return make(now, std::nullopt);
    return make(now, accounts.at(shownIndex(accounts)).id);
}

Dashboard PopoverModel::make(UsageCore::Timestamp now, const std::optional<UsageCore::AccountID> &detailedOnly) const
{
    // Stands in for the statuses when there is no monitor; static, so the reference below stays
    // valid and no map is made per call.
    static const QHash<UsageEngine::StatusPage, UsageEngine::ServiceStatus> noStatuses;
    const auto &statuses = m_statusMonitor ? m_statusMonitor->statuses() : noStatuses;
    const std::optional<UsageCore::Duration> next = nextRefresh ? nextRefresh() : std::nullopt;
    return Dashboard::make(*m_store, statuses, m_clockStyle, now, next, primarySource, sourceName,
                           systemZone(), QLocale(), &m_rowMemo, detailedOnly);
}

bool PopoverModel::renewTimes(Dashboard &dashboard, UsageCore::Timestamp now) const
{
    // Asked again because the time to the next refresh moves with the clock, even when no reading
    // has changed.
    const std::optional<UsageCore::Duration> next = nextRefresh ? nextRefresh() : std::nullopt;
    return dashboard.renewTimes(*m_store, m_clockStyle, now, next, primarySource, sourceName, systemZone(), QLocale(),
                                &m_rowMemo);
}

const QTimeZone &PopoverModel::systemZone() const
{
    // What systemTimeZone() makes: the zone of the system's zone id.
    const QByteArray id = QTimeZone::systemTimeZoneId();
    // Compared on each call, so a changed system zone shows in the next dashboard without a
    // restart. The validity check covers the first call, when m_zone is still default-made.
    if (id != m_zoneId || !m_zone.isValid()) {
        m_zoneId = id;
        m_zone = QTimeZone::systemTimeZone();
    }
    return m_zone;
}

// Calling an empty std::function throws, so this and the forwarders below test the callback first.
void PopoverModel::refresh() const
{
    if (onRefresh)
        onRefresh();
}

void PopoverModel::signIn(UsageCore::ProviderID provider) const
{
    if (onSignIn)
        onSignIn(provider);
}

void PopoverModel::signInAgain(UsageCore::ProviderID provider, const UsageCore::AccountID &account) const
{
    if (onSignInAgain)
        onSignInAgain(provider, account);
}

void PopoverModel::detach() const
{
    if (onDetach)
        onDetach();
}

void PopoverModel::showMenu(const QPoint &globalPosition) const
{
    if (onShowMenu)
        onShowMenu(globalPosition);
}

void PopoverModel::showSettings() const
{
    if (onShowSettings)
        onShowSettings();
}

} // namespace AppUI
