/*
 * Turns a range and an end time into a start, an end and labelled marks. make() limits the end,
 * subtracts the range's length, then tries the candidate steps from narrow to wide, listing the
 * local hours or midnights for each, until few enough marks remain. Labels are formatted by ICU
 * with the locale's patterns, or by Qt when ICU rejects a pattern. The Qt date calculations read
 * an invalid zone as UTC.
 */
#include "AppUI/Panes/HistoryTimeAxis.h"
#include "UsageCore/IcuText.h"

#include <QDateTime>
#include <QHash>

#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace AppUI {

namespace {

using UsageCore::IcuText::fromIcu;
using UsageCore::IcuText::icuLocale;
using UsageCore::IcuText::toIcu;

// Timestamps handed to ICU and QDateTime stay well inside their ranges.
constexpr double maxSeconds = 8.64e12;

// The locale's pattern for a skeleton, or `fallback`.
QString bestPattern(const icu::Locale &locale, const QString &skeleton, const QString &fallback)
{
    const QString found = UsageCore::IcuText::bestPattern(locale, skeleton);
    return found.isEmpty() ? fallback : found;
}

icu::TimeZone *icuZone(const QTimeZone &zone, UsageCore::Timestamp at)
{
    return UsageCore::IcuText::icuZone(zone, double(at) * 1000.0);
}

// Formats instants with one pattern in one zone.
class TickFormat {
public:
    TickFormat(const QString &pattern, const icu::Locale &locale, const QTimeZone &zone, UsageCore::Timestamp at)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_format = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), locale, status);
        // An empty m_format is the sign for text() to use its Qt fallback pattern instead.
        if (U_FAILURE(status)) {
            m_format.reset();
            return;
        }
        // The format takes ownership of the zone, so it must not be deleted here.
        m_format->adoptTimeZone(icuZone(zone, at));
    }

    QString text(UsageCore::Timestamp at, const QString &qtFallback, const QTimeZone &zone) const
    {
        if (!m_format) {
            const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(at), zone.isValid() ? zone : QTimeZone::utc());
            return local.toString(qtFallback);
        }
        icu::UnicodeString text;
        // Timestamps are in seconds, while ICU's UDate counts milliseconds.
        m_format->format(UDate(at * 1000.0), text);
        return fromIcu(text);
    }

private:
    std::unique_ptr<icu::SimpleDateFormat> m_format;
};

// The pattern of a whole hour in the clock style: the locale's own ("4 PM",
// "16 Uhr"), its 12-hour time without the minutes ("4 PM" in German too),
// or its 24-hour time ("16:00").
QString hourPattern(const icu::Locale &locale, UsageCore::ClockStyle clock)
{
    switch (clock) {
    case UsageCore::ClockStyle::system:
        return bestPattern(locale, QStringLiteral("j"), QStringLiteral("HH:mm"));
    case UsageCore::ClockStyle::twelveHour: {
        QString pattern = bestPattern(locale, QStringLiteral("hmma"), QStringLiteral("h:mm a"));
        // Cuts the minutes together with the separator before them: in "h:mm a" they start at
        // index 2, so three characters go from index 1 and "h a" remains. A pattern without "mm",
        // or with another character before it, stays whole.
        const qsizetype minutes = pattern.indexOf(QStringLiteral("mm"));
        if (minutes > 0 && (pattern.at(minutes - 1) == u':' || pattern.at(minutes - 1) == u'.'))
            pattern.remove(minutes - 1, 3);
        return pattern;
    }
    case UsageCore::ClockStyle::twentyFourHour:
        return bestPattern(locale, QStringLiteral("HHmm"), QStringLiteral("HH:mm"));
    }
    return QStringLiteral("HH:mm");
}

QDateTime localTime(UsageCore::Timestamp at, const QTimeZone &zone)
{
    // Rounds down rather than towards zero, so that -0.5 falls in the second before 1970 and not
    // in the first one after it.
    return QDateTime::fromSecsSinceEpoch(qint64(std::floor(at)), zone.isValid() ? zone : QTimeZone::utc());
}

// The instant of a local date and whole hour (the next existing one when
// the clock skips it).
UsageCore::Timestamp instant(const QDate &date, int hour, const QTimeZone &zone)
{
    const QDateTime local(date, QTime(hour, 0), zone.isValid() ? zone : QTimeZone::utc());
    return UsageCore::Timestamp(local.toSecsSinceEpoch());
}

// The whole-hour or whole-day instants in (start, end] at this step: hours
// whose number is a multiple of the step, or midnights of days whose
// number since the start of the calendar is.
QList<UsageCore::Timestamp> instants(UsageCore::Timestamp start, UsageCore::Timestamp end, int step, bool hours,
                                     const QTimeZone &zone)
{
    QList<UsageCore::Timestamp> result;
    const QDate first = localTime(start, zone).date();
    const QDate last = localTime(end, zone).date();
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
        if (hours) {
            // Counting restarts at local midnight, so step 6 gives 0, 6, 12 and 18 o'clock on each
            // day. Across a clock change, neighbouring marks are therefore not exactly the step
            // apart in elapsed time.
            for (int hour = 0; hour < 24; hour += step) {
                const UsageCore::Timestamp at = instant(day, hour, zone);
                // The start is excluded and the end included. The comparison with the last entry
                // keeps the list strictly ascending even if two local times map to the same
                // instant.
                if (at > start && at <= end && (result.isEmpty() || at > result.last()))
                    result.append(at);
            }
        } else if (day.toJulianDay() % step == 0) {
            // Days are picked by their Julian day number and not counted from the start, so marks
            // stay on the same dates as the range moves on; with step 7 they are all Mondays.
            const UsageCore::Timestamp at = instant(day, 0, zone);
            if (at > start && at <= end && (result.isEmpty() || at > result.last()))
                result.append(at);
        }
    }
    return result;
}

} // namespace

QList<int> HistoryTimeAxis::steps(HistoryRange range)
{
    switch (range) {
    case HistoryRange::day:
        return {4, 6, 12};
    case HistoryRange::week:
        return {1, 2, 7};
    case HistoryRange::month:
        return {5, 10, 15};
    case HistoryRange::quarter:
        return {15, 30, 45};
    }
    return {1};
}

HistoryTimeAxis HistoryTimeAxis::make(HistoryRange range, UsageCore::Timestamp now, UsageCore::ClockStyle clock,
                                      const QTimeZone &zone, const QLocale &locale, int maxTicks,
                                      UsageCore::Duration edgeRoom)
{
    HistoryTimeAxis axis;
    // The finite check comes first because clamping would let NaN through; such a time becomes 0.
    axis.end = std::isfinite(now) ? std::clamp(now, -maxSeconds, maxSeconds) : 0.0;
    axis.start = axis.end - HistoryRanges::length(range);
    axis.stepsInHours = range == HistoryRange::day;

    const QList<int> candidates = steps(range);
    QList<UsageCore::Timestamp> chosen;
    // Limited to the length of the range; anything above half of it leaves no marks at all.
    const UsageCore::Duration room = std::isfinite(edgeRoom) ? std::clamp(edgeRoom, 0.0, axis.end - axis.start) : 0.0;
    for (int step : candidates) {
        chosen = instants(axis.start, axis.end, step, axis.stepsInHours, zone);
        // Edge marks go before the count, so marks that would not be shown cannot force a wider
        // step.
        chosen.removeIf([&axis, room](UsageCore::Timestamp t) { return t < axis.start + room || t > axis.end - room; });
        axis.step = step;
        // A week normally holds seven midnights: a limit of 8 keeps step 1, while a limit of 4
        // moves on to step 2, which leaves three or four. If even the widest step gives too many,
        // its marks are all kept.
        if (chosen.size() <= std::max(maxTicks, 1))
            break;
    }

    const icu::Locale icuLoc = icuLocale(locale);
    const TickFormat dayFormat(bestPattern(icuLoc, QStringLiteral("MMMd"), QStringLiteral("MMM d")), icuLoc, zone,
                               axis.end);
    const TickFormat hourFormat(hourPattern(icuLoc, clock), icuLoc, zone, axis.end);
    for (UsageCore::Timestamp at : chosen) {
        // Within a day, midnight names the day it begins.
        const bool midnight = localTime(at, zone).time() == QTime(0, 0);
        const QString label = axis.stepsInHours && !midnight ? hourFormat.text(at, QStringLiteral("HH:mm"), zone)
                                                             : dayFormat.text(at, QStringLiteral("MMM d"), zone);
        // A label can repeat when the clock goes forward an hour: the 24 hours before 16:30 then
        // begin at 15:30 local time and contain 16:00 twice. The earlier mark is kept.
        const bool taken = std::any_of(axis.ticks.begin(), axis.ticks.end(),
                                       [&label](const Tick &tick) { return tick.label == label; });
        if (!taken)
            axis.ticks.append(Tick{at, label});
    }
    return axis;
}

} // namespace AppUI
