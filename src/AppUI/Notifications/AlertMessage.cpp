/*
 * Writes the title, body and id of a notification from one alert event and what the store holds at
 * that moment. make tests the event for a threshold, then a reset, and treats what is left as a
 * request to sign in again. Readable names come from accountName and metricTitle, while the ids
 * are joined from raw identifiers. Nothing is kept between calls.
 */
#include "AppUI/Notifications/AlertMessage.h"

#include "UsageCore/MetricDescriptor.h"
#include "UsageCore/UsageFormat.h"
#include "UsageEngine/AlertEvent.h"
#include "UsageEngine/UsageStore.h"

#include <QCoreApplication>

namespace AppUI {

namespace {

// Gives these functions a tr() with the translation context AppUI; renaming the context would
// detach the existing translations.
struct Tr {
    Q_DECLARE_TR_FUNCTIONS(AppUI)
};

const QString separator = QStringLiteral("|");

} // namespace

// The threshold's value is not part of the id, so alerts at 80% and later at 90% of the same
// metric share one id.
QString AlertMessage::thresholdId(const UsageCore::AccountID &account, const UsageCore::MetricID &metric)
{
    return QStringLiteral("threshold|") + account.rawValue + separator + metric.rawValue;
}

QString AlertMessage::resetId(const UsageCore::AccountID &account, const UsageCore::MetricID &metric)
{
    // The prefix keeps a reset from replacing a threshold alert on the same metric.
    return QStringLiteral("reset|") + account.rawValue + separator + metric.rawValue;
}

QString AlertMessage::reauthId(const UsageCore::AccountID &account)
{
    return QStringLiteral("reauth|") + account.rawValue;
}

QString AlertMessage::accountName(const UsageEngine::UsageStore &store, const UsageCore::AccountID &account)
{
    const std::optional<UsageEngine::Account> found = store.account(account);
    if (!found)
        return QString();
    return found->provider.serviceName() + QStringLiteral(" · ") + found->displayName();
}

QString AlertMessage::metricTitle(const UsageEngine::UsageStore &store, const UsageCore::AccountID &account,
                                  const UsageCore::MetricID &metric)
{
    std::optional<QString> displayName;
    // Either lookup can miss: the account may have no snapshot, or the snapshot no reading of this
    // metric. displayName then stays unset and the title rests on the metric id alone.
    const auto snapshot = store.snapshots().constFind(account);
    if (snapshot != store.snapshots().constEnd()) {
        if (const UsageCore::MetricReading *reading = snapshot->find(metric))
            displayName = reading->displayName;
    }
    return UsageCore::MetricDescriptor::describe(metric, displayName).title;
}

AlertMessage AlertMessage::make(const UsageEngine::AlertEvent &event, const UsageEngine::UsageStore &store,
                                UsageCore::ClockStyle clockStyle, UsageCore::Timestamp now)
{
    using UsageCore::UsageFormat::percent;
    if (const auto *threshold = event.thresholdIf()) {
        // Both texts go in through one arg call, so a "%2" inside the metric title would not be
        // taken for a placeholder.
        const QString title = Tr::tr("%1 passed %2")
                                  .arg(metricTitle(store, threshold->account, threshold->metric),
                                       percent(threshold->threshold));
        QString body = Tr::tr("%1 is at %2.").arg(accountName(store, threshold->account),
                                                   percent(threshold->usedPercent));
        // A reset at or before now adds no sentence, so countdown is handed a span above zero.
        if (threshold->resetsAt && *threshold->resetsAt > now) {
            const UsageCore::Timestamp resetsAt = *threshold->resetsAt;
            body += Tr::tr(" Resets in %1 (%2).")
                        .arg(UsageCore::UsageFormat::countdown(resetsAt - now),
                             UsageCore::UsageFormat::resetTime(resetsAt, now, clockStyle));
        }
        return {title, body, thresholdId(threshold->account, threshold->metric)};
    }
    if (const auto *reset = event.resetIf()) {
        return {Tr::tr("%1 has reset").arg(metricTitle(store, reset->account, reset->metric)),
                Tr::tr("%1 has a fresh window.").arg(accountName(store, reset->account)),
                resetId(reset->account, reset->metric)};
    }
    // The returns above leave this as the one remaining kind, hence no test of the pointer. A new
    // kind of event needs its own branch before this line.
    const auto *reauth = event.needsReauthIf();
    const std::optional<UsageEngine::Account> account = store.account(reauth->account);
    // With the account gone from the store, the title reads "Sign in to your account again".
    const QString provider = account ? account->provider.serviceName() : Tr::tr("your account");
    return {Tr::tr("Sign in to %1 again").arg(provider),
            accountName(store, reauth->account) + QStringLiteral(": ") + reauth->message, reauthId(reauth->account)};
}

} // namespace AppUI
