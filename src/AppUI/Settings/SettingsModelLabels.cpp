// Metric choices and labels of the settings model.
#include "AppUI/Settings/SettingsModel.h"

#include "AppUI/Tr.h"
#include "UsageEngine/AccountNaming.h"
#include "UsageEngine/FunNames.h"

#include <QCoreApplication>

namespace AppUI {

using UsageCore::MetricID;
using UsageCore::MetricRef;

// None has two causes: the account has no snapshot yet, or its snapshot lacks this metric. Callers
// cannot tell them apart.
std::optional<UsageCore::MetricReading> SettingsModel::readingOf(const MetricRef &ref) const
{
    const auto &snapshots = m_store->snapshots();
    const auto found = snapshots.constFind(ref.account);
    if (found == snapshots.constEnd())
        return std::nullopt;
    return (*found)[ref.metric];
}

QList<MetricID> SettingsModel::metrics(const UsageEngine::Account &account) const
{
    QList<MetricID> list;
    const auto &snapshots = m_store->snapshots();
    const auto found = snapshots.constFind(account.id);
    // What counts is that a snapshot exists, not what it holds: one without readings adds nothing
    // here and does not bring in the defaults.
    if (found != snapshots.constEnd()) {
        for (const UsageCore::MetricReading &reading : found->orderedReadings()) {
            if (!list.contains(reading.metric))
                list.append(reading.metric);
        }
    } else {
        for (const MetricRef &ref : MenuBarUI::MenuBarLayout::defaultRefs(account.provider, account.id)) {
            if (!list.contains(ref.metric))
                list.append(ref.metric);
        }
    }
    // Keeps a metric selectable while the layout shows it, even if the latest snapshot no longer
    // reports it. Readings a, b and layout metrics b, c give a, b, c.
    for (const MetricRef &ref : m_layout.allRefs()) {
        if (ref.account == account.id && !list.contains(ref.metric))
            list.append(ref.metric);
    }
    return list;
}

UsageCore::MetricDescriptor SettingsModel::descriptor(const MetricRef &ref) const
{
    const auto reading = readingOf(ref);
    // A display name from the latest reading is passed along, so a metric's title can change once
    // a snapshot arrives.
    return UsageCore::MetricDescriptor::describe(ref.metric,
                                                 reading ? reading->displayName : std::optional<QString>());
}

QString SettingsModel::title(const MetricRef &ref) const
{
    const QString title = descriptor(ref).title;
    const auto account = m_store->account(ref.account);
    // An unknown account has no name to add, so the bare title must do.
    if (!account)
        return title;
    const auto &accounts = m_store->accounts();
    const auto sameProvider = std::count_if(accounts.begin(), accounts.end(), [&](const UsageEngine::Account &a) {
        return a.provider == account->provider;
    });
    // The count includes the account itself, so 1 means it is the provider's only account and the
    // title is already unambiguous.
    if (sameProvider <= 1)
        return title;
    return title + QStringLiteral(" (") + account->displayName() + QStringLiteral(")");
}

QString SettingsModel::summary(const MenuBarUI::MenuBarItem &item) const
{
    QStringList parts;
    for (const MetricRef &ref : item.refs) {
        const QString label = descriptor(ref).iconLabel;
        const auto provider = ref.metric.provider();
        // A metric without a known provider is shown by its icon label alone.
        QString part = provider ? provider->displayName() + u' ' + label : label;
        // Several accounts of one provider: which one's limit this is.
        if (const auto account = UsageEngine::AccountNaming::toName(m_store->accounts(), ref.account))
            part += QStringLiteral(" (") + UsageEngine::AccountNaming::shortName(*account) + u')';
        parts.append(part);
    }
    const QString joined = parts.join(QStringLiteral(" + "));
    if (joined.isEmpty())
        //: Summary of a menu-bar item that shows no metric.
        return Tr::tr("Empty");
    return joined;
}

QString SettingsModel::suggestName(const UsageCore::AccountID &id) const
{
    QStringList names;
    for (const UsageEngine::Account &account : m_store->accounts()) {
        // The account's own name is left out, so its present name does not count as taken by
        // another.
        if (!(account.id == id))
            names.append(account.displayName());
    }
    return UsageEngine::FunNames::suggest(names);
}

} // namespace AppUI
