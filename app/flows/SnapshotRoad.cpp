/*
 * Turns the store's snapshot and state callbacks into history samples and notifications, and turns
 * notification clicks back into actions. Both callbacks ask the alert evaluator for events plus a
 * new alert state and pass them to commitAlerts(), which stores the state before it posts. That
 * state belongs to the owner and is read afresh through a callback, so one call's commit must be
 * done before the next evaluation.
 */
#include "flows/SnapshotRoad.h"

#include "AppUI/Notifications/AlertMessage.h"
#include "AppUI/Notifications/Notifier.h"
#include "Platform/Gui/StatusItem.h"
#include "Tr.h"
#include "Updates/AppUpdater.h"
#include "UsageCore/UsageFormat.h"
#include "UsageEngine/AlertEvaluator.h"
#include "UsageEngine/HistoryStore.h"
#include "UsageEngine/UsageStore.h"

#include <QCoreApplication>
#include <QStringList>

namespace App {

using UsageEngine::AlertEvaluator::Result;

SnapshotRoad::SnapshotRoad(Services services, QObject *parent) : QObject(parent), m_services(std::move(services)) {}

void SnapshotRoad::handleSnapshot(const UsageCore::UsageSnapshot &snapshot)
{
    // The history decides on its own thread whether a sample is due; the
    // road does not wait for it.
    if (m_services.history)
        m_services.history->record(snapshot);
    const UsageEngine::AppSettings settings = m_services.settings();
    const Result result =
        UsageEngine::AlertEvaluator::evaluate(snapshot, settings.alerts, m_services.alertState());
    // Comes before the launcher switch, so the usage alerts are posted ahead of anything the
    // switch announces.
    commitAlerts(result.events, result.state);
    if (snapshot.provider == UsageCore::ProviderID::claude && m_services.afterClaudeSnapshot)
        m_services.afterClaudeSnapshot();
}

void SnapshotRoad::stateChanged(const UsageCore::AccountID &account, const UsageEngine::AccountState &state)
{
    // Other states are ignored here; a notice is re-armed through the snapshots, not through this
    // callback.
    if (state.kind != UsageEngine::AccountState::Kind::needsReauth)
        return;
    const Result result = UsageEngine::AlertEvaluator::reauth(account, state.message, m_services.settings().alerts,
                                                              m_services.alertState());
    commitAlerts(result.events, result.state);
}

void SnapshotRoad::commitAlerts(const QList<UsageEngine::AlertEvent> &events, const UsageEngine::AlertState &state)
{
    // The state is kept and saved before anything is posted; a failed save
    // is logged by the commit and the events go out all the same.
    if (!(state == m_services.alertState()))
        m_services.commitState(state);
    if (events.isEmpty() || !m_services.notifier)
        return;
    const UsageEngine::AppSettings settings = m_services.settings();
    for (const auto &event : events) {
        const auto message =
            AppUI::AlertMessage::make(event, *m_services.store, settings.clockStyle, m_services.clock->now());
        m_services.notifier->post(message, settings.alerts.sound);
    }
}

void SnapshotRoad::notificationClicked(const QString &id)
{
    if (id == QLatin1String("update-available")) {
        if (Updates::AppUpdater *updater = m_services.updater ? m_services.updater() : nullptr)
            updater->checkForUpdates();
        return;
    }
    // Selecting comes before opening, so the popover appears on the right account, and one that is
    // already open changes to it.
    if (const std::optional<UsageCore::AccountID> account = accountNamed(id); account && m_services.selectAccount)
        m_services.selectAccount(*account);
    // An open popover stays open; without a visible item nothing opens.
    if (m_services.isPopoverShown && m_services.isPopoverShown())
        return;
    // Opening goes through a toggle, which is why a popover already shown had to return above: it
    // would be closed here.
    Platform::StatusItem *button = m_services.firstButton ? m_services.firstButton() : nullptr;
    if (button && m_services.togglePopover)
        m_services.togglePopover(button);
}

std::optional<UsageCore::AccountID> SnapshotRoad::accountNamed(const QString &id)
{
    const QStringList parts = id.split(u'|');
    const QString kind = parts.value(0);
    // "threshold|A|x" and "reset|A|x" name account A, and so does "reauth|A". "reauth|A|x" has one
    // part too many, and "reset||x" fails the check for an empty account below.
    const bool named = (parts.size() == 3 && (kind == QLatin1String("threshold") || kind == QLatin1String("reset")))
                       || (parts.size() == 2 && kind == QLatin1String("reauth"));
    if (!named || parts.at(1).isEmpty())
        return std::nullopt;
    return UsageCore::AccountID(parts.at(1));
}

QString SnapshotRoad::testBody(const QList<double> &thresholds)
{
    QStringList percents;
    for (const double threshold : thresholds)
        percents.append(UsageCore::UsageFormat::percent(threshold));
    return Tr::tr("You'll hear about limits passing %1.")
        .arg(percents.join(QStringLiteral(", ")));
}

void SnapshotRoad::postTestNotification()
{
    if (!m_services.notifier)
        return;
    const UsageEngine::AppSettings settings = m_services.settings();
    AppUI::AlertMessage message;
    message.title = Tr::tr("Tallybird notifications work");
    message.body = testBody(settings.alerts.thresholds);
    // This id names no account in accountNamed(), so a click on the test notification just opens
    // the popover.
    message.id = QStringLiteral("test");
    // Posted directly and not through commitAlerts(), so a test leaves the alert state alone.
    m_services.notifier->post(message, settings.alerts.sound);
}

} // namespace App
