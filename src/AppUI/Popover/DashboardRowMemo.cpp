/*
 * Makes the dashboard's rows and footer while reusing what was formatted before. A row() call
 * finds or starts the entry for its account and metric, formats the timeless part once, reduces
 * the time to a few facts, and has the time texts written again only when those facts differ.
 * Reset texts and the current day are kept in a similar way. forgetUnused() belongs after a
 * dashboard's row() calls, since it drops the entries they left unmarked.
 */
#include "AppUI/Popover/DashboardRowMemo.h"

#include "UsageCore/UsageFormat.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace AppUI {

namespace {

// The day UsageFormat::resetTime() finds a moment on.
QDate calendarDay(UsageCore::Timestamp t, const QTimeZone &zone)
{
    // The clamp keeps the cast to qint64 in range, as casting a double beyond it is undefined. NaN
    // would pass through, so a caller must check for finite times first, as resetClock() does.
    const qint64 ms = qint64(std::clamp(t * 1000.0, -8.64e15, 8.64e15));
    return zone.isValid() ? QDateTime::fromMSecsSinceEpoch(ms, zone).date()
                          : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date();
}

// What UsageFormat::resetTime() counts as "within the next six days".
constexpr double sixDays = 518400;

} // namespace

Dashboard::Row DashboardRowMemo::row(const UsageCore::AccountID &account, const UsageCore::MetricReading &reading,
                                     UsageCore::Timestamp now, UsageCore::ClockStyle clock, const QTimeZone &zone,
                                     const QLocale &locale)
{
    const QString key = account.rawValue + u'\n' + reading.metric.rawValue;
    auto it = m_entries.find(key);
    // A differing reading, clock style, zone or locale replaces the whole entry, so its row, reset
    // day and texts can't outlive the inputs they were made from. Anything else that comes to
    // shape a row has to be compared here too.
    if (it == m_entries.end() || !(it->reading == reading) || it->clock != clock || it->zone != zone
        || it->locale != locale) {
        Entry fresh;
        fresh.reading = reading;
        fresh.clock = clock;
        fresh.zone = zone;
        fresh.locale = locale;
        it = m_entries.insert(key, fresh);
    }
    // The reference holds only while nothing is inserted into m_entries; the helpers called below
    // change the entry, not the hash.
    Entry &entry = *it;
    entry.used = true;

    if (!entry.row) {
        ++m_made;
        entry.row = Dashboard::timelessRow(reading, locale);
    }
    const UsageCore::UsageWindow *window = reading.value.windowIf();
    if (!window)
        return *entry.row;

    // The facts the time texts are made of (see Dashboard::fillTimes).
    using UsageCore::UsageFormat::countdownStep;
    // Has to pass the same 0.1 as Dashboard::fillTimes(), or the facts would describe another pace
    // than the texts do.
    const std::optional<UsageCore::Pace> pace = UsageCore::Pace::evaluate(*window, now, 0.1);
    Entry::TimeFacts facts;
    if (window->resetsAt) {
        facts.resetStep = countdownStep(std::max(0.0, *window->resetsAt - now));
        facts.resetClock = resetClock(entry, *window->resetsAt, now);
    }
    if (pace) {
        facts.pace = pace->status;
        if (pace->projectedPercentAtReset)
            facts.projected = UsageCore::UsageFormat::percent(*pace->projectedPercentAtReset);
        if (pace->timeToLimit)
            facts.limitStep = countdownStep(*pace->timeToLimit);
    }
    // An entry without facts compares unequal, so its first call comes here too. Starting from the
    // timeless row, not the last timed one, drops pace texts that no longer apply.
    if (entry.facts != facts) {
        ++m_timeTextsMade;
        entry.timedRow = *entry.row;
        Dashboard::fillTimes(entry.timedRow, *window, now, [&](UsageCore::Timestamp) { return facts.resetClock; });
        entry.facts = std::move(facts);
    }
    Dashboard::Row row = entry.timedRow;
    // Where the time stands in the window moves on all the time.
    if (pace)
        row.timeMarker = pace->elapsedFraction;
    return row;
}

QString DashboardRowMemo::resetClock(Entry &entry, UsageCore::Timestamp reset, UsageCore::Timestamp now)
{
    // Infinite or NaN times have no calendar day to compare, so their text is formatted on each
    // call and not stored.
    if (!std::isfinite(reset) || !std::isfinite(now)) {
        ++m_made;
        return UsageCore::UsageFormat::resetTime(reset, now, entry.clock, entry.zone, entry.locale);
    }
    // The reset and the zone are fixed for the life of an entry, so its day is worked out once.
    if (!entry.resetDay.isValid())
        entry.resetDay = calendarDay(reset, entry.zone);
    const bool sameDay = entry.resetDay == today(now, entry.zone);
    // A reset 518399 seconds ahead is within six days; one 518400 seconds ahead, or already past,
    // is not.
    const bool withinSixDays = reset > now && reset - now < sixDays;
    if (!entry.hasResetText || entry.sameDay != sameDay || entry.withinSixDays != withinSixDays) {
        ++m_made;
        entry.resetText = UsageCore::UsageFormat::resetTime(reset, now, entry.clock, entry.zone, entry.locale);
        entry.sameDay = sameDay;
        entry.withinSixDays = withinSixDays;
        entry.hasResetText = true;
    }
    return entry.resetText;
}

QDate DashboardRowMemo::today(UsageCore::Timestamp now, const QTimeZone &zone)
{
    // Rows asked for with the same time and zone share one conversion.
    if (!m_todayOf || m_todayOf->first != now || m_todayOf->second != zone) {
        m_todayOf = std::pair(now, zone);
        m_today = calendarDay(now, zone);
    }
    return m_today;
}

std::optional<QString> DashboardRowMemo::footer(std::optional<UsageCore::Timestamp> lastRefresh,
                                                UsageCore::Timestamp now,
                                                std::optional<UsageCore::Duration> nextRefresh)
{
    using UsageCore::UsageFormat::countdownStep;
    FooterFacts facts;
    if (lastRefresh)
        facts.ageStep = countdownStep(Dashboard::age(*lastRefresh, now));
    // A next refresh that is zero or overdue gives the same facts as none.
    if (nextRefresh && *nextRefresh > 0)
        facts.nextStep = countdownStep(*nextRefresh);
    if (!m_footer || m_footer->first != facts) {
        ++m_timeTextsMade;
        m_footer = std::pair(facts, Dashboard::footerText(lastRefresh, now, nextRefresh));
    }
    return m_footer->second;
}

void DashboardRowMemo::forgetUnused()
{
    // Clearing the mark makes an entry earn its place again: a second call with no row() in
    // between would empty the memo.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->used) {
            it = m_entries.erase(it);
        } else {
            it->used = false;
            ++it;
        }
    }
}

} // namespace AppUI
