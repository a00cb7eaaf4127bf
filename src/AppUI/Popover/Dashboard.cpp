/*
 * Turns the usage store's accounts, snapshots and states into ready-made texts for the popover.
 * make() builds everything: a section per account, the status lines, then the footer. renewTimes()
 * goes through the same section() and footer code to bring an existing dashboard to a later time,
 * writing only the sections that changed. Both take an optional memo for rows and footer, and both
 * must build the footer last, because the memo drops unused entries right after it.
 */
#include "AppUI/Popover/Dashboard.h"

#include "AppUI/Popover/DashboardRowMemo.h"

#include "AppUI/Tr.h"
#include "UsageCore/UsageFormat.h"
#include "UsageEngine/UsageStore.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace AppUI {

namespace {

// The first match wins: failure, sign-in, pause, then old data. A paused account whose last
// refresh failed therefore shows the failure, and stale readings are mentioned only when nothing
// more pressing applies.
std::optional<Dashboard::Banner> bannerFor(const UsageEngine::Account &account,
                                           const std::optional<UsageEngine::AccountState> &state,
                                           const UsageCore::UsageSnapshot *snapshot,
                                           const QList<Dashboard::Row> &rows, UsageCore::Timestamp now)
{
    using Kind = UsageEngine::AccountState::Kind;
    if (state && state->kind == Kind::failed) {
        QString message = Tr::tr("Couldn't refresh: %1").arg(state->message);
        // A retry time already reached is left out, so the countdown is given a positive duration.
        if (state->retryAt && *state->retryAt > now)
            message += Tr::tr(" Retrying in %1.").arg(UsageCore::UsageFormat::countdown(*state->retryAt - now));
        return Dashboard::Banner{Dashboard::Banner::Kind::failed, message};
    }
    if (state && state->kind == Kind::needsReauth)
        return Dashboard::Banner{Dashboard::Banner::Kind::signInAgain, state->message};
    if (account.isPaused)
        return Dashboard::Banner{Dashboard::Banner::Kind::paused, Tr::tr("Refreshing is paused for this account.")};
    // Staleness is read from the finished rows, so they must be built before the banner is chosen.
    const bool anyStale = std::any_of(rows.begin(), rows.end(), [](const Dashboard::Row &row) { return row.isStale; });
    if (snapshot && anyStale)
        return Dashboard::Banner{Dashboard::Banner::Kind::stale,
                                 Tr::tr("Showing data from %1 ago.").arg(Dashboard::ageText(snapshot->fetchedAt, now))};
    return std::nullopt;
}

// How many accounts each provider has (an account of one of several is
// named by its address in its tab).
QHash<UsageCore::ProviderID, int> accountsPerProvider(const UsageEngine::AccountList &accounts)
{
    QHash<UsageCore::ProviderID, int> perProvider;
    // A provider not met before starts at 0 in the hash, so its first account makes it 1.
    for (const UsageEngine::Account &account : accounts)
        ++perProvider[account.provider];
    return perProvider;
}

// The footer at `now`, through the memo when there is one, which then
// forgets what this dashboard no longer shows.
std::optional<QString> footerAt(const UsageEngine::UsageStore &store, UsageCore::Timestamp now,
                                std::optional<UsageCore::Duration> nextRefresh, DashboardRowMemo *memo)
{
    if (!memo)
        return Dashboard::footerText(store.lastRefresh(), now, nextRefresh);
    // The footer is asked for before forgetting, so it counts as used, as do the rows the callers
    // have already requested in this pass.
    std::optional<QString> footer = memo->footer(store.lastRefresh(), now, nextRefresh);
    memo->forgetUnused();
    return footer;
}

} // namespace

UsageCore::Duration Dashboard::age(UsageCore::Timestamp since, UsageCore::Timestamp now)
{
    // A time from the future (a clock set back) or from this very second
    // still reads as an age, never as "now ago".
    const double age = now - since;
    // With `now` at 400, a `since` of 100 gives 300; 399.5 gives 1 instead of 0.5, and 460 gives 1
    // instead of -60.
    return age >= 1 ? age : 1;
}

QString Dashboard::ageText(UsageCore::Timestamp since, UsageCore::Timestamp now)
{
    return UsageCore::UsageFormat::countdown(age(since, now));
}

QString Dashboard::shortAccountName(const QString &displayName)
{
    if (!displayName.contains(u'@'))
        return displayName;
    // Empty pieces are skipped: "ann@home" gives "ann" and "@team" gives "team". A lone "@" leaves
    // no piece and is returned whole, so a name that isn't empty never gives an empty label.
    const QStringList pieces = displayName.split(u'@', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? displayName : pieces.first();
}

// Fills the fields in two stages: first those a tab needs, then, unless a summary is wanted, the
// readings and what is derived from them. A field that tabs show must be set before the early
// return, or summaries would lack it.
Dashboard::AccountSection Dashboard::section(const UsageEngine::UsageStore &store, const UsageEngine::Account &account,
                                             bool severalOfProvider, bool summary, UsageCore::ClockStyle clock,
                                             UsageCore::Timestamp now, const PrimarySource &primarySource,
                                             const SourceName &sourceName, const QTimeZone &zone,
                                             const QLocale &locale, DashboardRowMemo *memo)
{
    AccountSection section;
    section.id = account.id;
    section.provider = account.provider;

    const auto snapshotIt = store.snapshots().constFind(account.id);
    // Null until the account has a snapshot. Rows, plan and source note then stay empty, while the
    // state can still give a banner.
    const UsageCore::UsageSnapshot *snapshot = snapshotIt == store.snapshots().cend() ? nullptr : &snapshotIt.value();
    const auto stateIt = store.states().constFind(account.id);
    const std::optional<UsageEngine::AccountState> state =
        stateIt == store.states().cend() ? std::nullopt : std::optional(stateIt.value());

    section.title = account.provider.headingName();
    const QString displayName = account.displayName();
    // A display name equal to the label is listed once, so the subtitle doesn't repeat itself.
    section.subtitleParts =
        displayName == account.label ? QStringList{account.label} : QStringList{displayName, account.label};
    section.isRefreshing = state && state->kind == UsageEngine::AccountState::Kind::refreshing;
    section.tabLabel = severalOfProvider ? shortAccountName(displayName) : account.provider.serviceName();
    // The banners of these two states (failed, sign in again) ask for
    // attention; no other state's banner does.
    using Kind = UsageEngine::AccountState::Kind;
    section.needsAttention = state && (state->kind == Kind::failed || state->kind == Kind::needsReauth);
    if (summary) {
        section.isSummary = true;
        return section;
    }

    QList<UsageCore::MetricReading> readings;
    if (snapshot) {
        readings = snapshot->orderedReadings();
        section.rows.reserve(readings.size());
        // The memo is asked with the account's id as well as the reading, since two accounts can
        // have the same metric.
        for (const UsageCore::MetricReading &reading : readings)
            section.rows.append(memo ? memo->row(account.id, reading, now, clock, zone, locale)
                                     : row(reading, now, clock, zone, locale));
    }

    section.banner = bannerFor(account, state, snapshot, section.rows, now);

    // Only the first reading in display order decides the note; later readings from other sources
    // don't add one. The note is also left out when either lookup is empty or answers none.
    if (snapshot && !readings.isEmpty() && primarySource) {
        if (const std::optional<SourceInfo> primary = primarySource(account.provider)) {
            const UsageCore::SourceID &first = readings.first().source;
            if (first != primary->id && sourceName) {
                if (const std::optional<QString> name = sourceName(account.provider, first))
                    section.sourceNote = Tr::tr("via %1").arg(*name);
            }
        }
    }

    if (snapshot && snapshot->plan && snapshot->plan->displayName)
        section.plan = *snapshot->plan->displayName;
    return section;
}

std::optional<QString> Dashboard::footerText(std::optional<UsageCore::Timestamp> last, UsageCore::Timestamp now,
                                             std::optional<UsageCore::Duration> nextRefresh)
{
    if (!last)
        return std::nullopt;
    QString footer = Tr::tr("Updated %1 ago").arg(ageText(*last, now));
    // A refresh that is due or overdue (zero or less) is not announced; the footer then ends after
    // the age.
    if (nextRefresh && *nextRefresh > 0)
        footer += Tr::tr(" \u00B7 next in %1").arg(UsageCore::UsageFormat::countdown(*nextRefresh));
    return footer;
}

Dashboard Dashboard::make(const UsageEngine::UsageStore &store,
                          const QHash<UsageEngine::StatusPage, UsageEngine::ServiceStatus> &statuses,
                          UsageCore::ClockStyle clock, UsageCore::Timestamp now,
                          std::optional<UsageCore::Duration> nextRefresh, const PrimarySource &primarySource,
                          const SourceName &sourceName, const QTimeZone &zone, const QLocale &locale,
                          DashboardRowMemo *memo, const std::optional<UsageCore::AccountID> &detailedOnly)
{
    Dashboard dashboard;
    const UsageEngine::AccountList &accounts = store.accounts();

    const QHash<UsageCore::ProviderID, int> perProvider = accountsPerProvider(accounts);
    dashboard.accounts.reserve(accounts.size());
    for (const UsageEngine::Account &account : accounts) {
        // Without `detailedOnly` no section is a summary. An id that matches no account makes all
        // of them summaries.
        const bool summary = detailedOnly && *detailedOnly != account.id;
        // With two accounts of one provider and one of another, the first two tabs carry account
        // names and the third its service name.
        dashboard.accounts.append(section(store, account, perProvider.value(account.provider) > 1, summary, clock, now,
                                          primarySource, sourceName, zone, locale, memo));
    }

    QList<UsageEngine::StatusPage> pages;
    for (const UsageEngine::Account &account : accounts) {
        const UsageEngine::StatusPage page = UsageEngine::StatusPage::forProvider(account.provider);
        // Accounts can share a status page, which must give a single line.
        if (!pages.contains(page))
            pages.append(page);
    }
    // Sorting by raw value keeps the lines in the same order however the accounts are arranged.
    std::sort(pages.begin(), pages.end(), [](UsageEngine::StatusPage a, UsageEngine::StatusPage b) {
        return a.rawValue() < b.rawValue();
    });
    for (const UsageEngine::StatusPage page : pages) {
        const auto it = statuses.constFind(page);
        // A page whose status isn't known yet gets no line, not an "unknown" one.
        if (it == statuses.cend())
            continue;
        dashboard.statuses.append({page, page.name() + QStringLiteral(": ") + it->description, it->indicator});
    }

    dashboard.footer = footerAt(store, now, nextRefresh, memo);
    return dashboard;
}

// Summaries are skipped whole, including their attention and refreshing flags, so a change of
// account state needs make() instead.
bool Dashboard::renewTimes(const UsageEngine::UsageStore &store, UsageCore::ClockStyle clock, UsageCore::Timestamp now,
                           std::optional<UsageCore::Duration> nextRefresh, const PrimarySource &primarySource,
                           const SourceName &sourceName, const QTimeZone &zone, const QLocale &locale,
                           DashboardRowMemo *memo)
{
    const UsageEngine::AccountList &accounts = store.accounts();
    if (accounts.size() != this->accounts.size())
        return false;
    // Ids are compared position by position, so a mere reordering, A B to B A, also answers false.
    // The whole check runs before the first write, which leaves the dashboard untouched on
    // failure.
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        if (this->accounts.at(i).id != accounts.at(i).id)
            return false;
    }
    const QHash<UsageCore::ProviderID, int> perProvider = accountsPerProvider(accounts);
    // A summary shows nothing of the time: only complete sections are made again.
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        if (this->accounts.at(i).isSummary)
            continue;
        const UsageEngine::Account &account = accounts.at(i);
        AccountSection renewed = section(store, account, perProvider.value(account.provider) > 1, false, clock, now,
                                         primarySource, sourceName, zone, locale, memo);
        // Written only when it differs: an unchanged list stays shared with
        // the views' copies.
        if (!(renewed == this->accounts.at(i)))
            this->accounts[i] = std::move(renewed);
    }
    footer = footerAt(store, now, nextRefresh, memo);
    return true;
}

} // namespace AppUI
