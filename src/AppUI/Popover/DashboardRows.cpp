/*
 * Turns a metric reading into the texts, fraction and level of a dashboard row, in two stages.
 * timelessRow() fills what depends on the reading and locale alone: the titles, then a window's
 * percentages or a money amount. fillTimes() adds the marker, pace and reset texts, for windows
 * only, and takes the reset's clock text from a callback. row() runs both, while DashboardRowMemo
 * calls the stages itself and hands in a stored clock text, so a field that changes with the time
 * belongs in fillTimes().
 */
#include "AppUI/Popover/Dashboard.h"

#include "AppUI/Tr.h"
#include "UsageCore/MetricDescriptor.h"
#include "UsageCore/UsageFormat.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace AppUI {

namespace {

const QString enDash = QStringLiteral("\u2013");
const QString middleDot = QStringLiteral(" \u00B7 ");

// What a window's row shows of the amount used.
void fillWindowAmount(Dashboard::Row &row, const UsageCore::UsageWindow &window)
{
    using UsageCore::UsageFormat::percent;
    const double u = window.usedPercent;

    // The text shows the percentage as read, even above 100, while the fraction below is held
    // between 0 and 1.
    row.value = percent(u);
    // A reading of 130 fills the bar and is critical; exactly 100 also fills it but gets its level
    // from forUsedPercent(). NaN fails all three tests and leaves fraction and level untouched.
    if (u <= 0) {
        row.fraction = 0.0;
        row.level = UsageCore::UsageLevel::low;
    } else if (u > 100) {
        row.fraction = 1.0;
        row.level = UsageCore::UsageLevel::critical;
    } else if (std::isfinite(u)) {
        row.fraction = u / 100;
        row.level = UsageCore::UsageLevel::forUsedPercent(u);
    }

    if (std::isfinite(u)) {
        // 37.5 used leaves 62.5, 130 leaves 0 and -5 leaves 100. An infinite or NaN amount gets no
        // remaining text.
        const double rest = u <= 0 ? 100 : u > 100 ? 0 : 100 - u;
        row.remainingText = Tr::tr("%1 left").arg(percent(rest));
    }
    row.isMoney = false;
}

void fillMoney(Dashboard::Row &row, const UsageCore::MoneyAmount &m, const QLocale &locale)
{
    using UsageCore::UsageFormat::money;
    std::optional<QString> usedText;
    std::optional<QString> limitText;
    if (m.used)
        usedText = money(*m.used, m.currency, locale);
    if (m.limit)
        limitText = money(*m.limit, m.currency, locale);

    // The order sets the priority. A limit without a used amount is not shown by itself: the row
    // falls through to the remaining amount, then "Off", then a dash.
    if (usedText && limitText)
        row.value = Tr::tr("%1 of %2").arg(*usedText, *limitText);
    else if (usedText)
        row.value = *usedText;
    else if (m.remaining)
        row.value = Tr::tr("%1 left").arg(money(*m.remaining, m.currency, locale));
    else if (m.isOffWithoutAmounts())
        //: The value of a spending limit the user turned off.
        row.value = Tr::tr("Off");
    else
        row.value = enDash;

    // Clamped before the level is chosen, so 120 percent is rated as 100. Without a finite share,
    // fraction and level are left untouched.
    if (const std::optional<double> used = m.usedPercent(); used && std::isfinite(*used)) {
        const double c = std::min(100.0, std::max(0.0, *used));
        row.fraction = c / 100;
        row.level = UsageCore::UsageLevel::forUsedPercent(c);
    }
    row.isMoney = true;
}

} // namespace

Dashboard::Row Dashboard::row(const UsageCore::MetricReading &reading, UsageCore::Timestamp now,
                              UsageCore::ClockStyle clock, const QTimeZone &zone, const QLocale &locale)
{
    // Capturing by reference is enough, because fillTimes() calls the lambda before this function
    // returns.
    return row(reading, now, locale, [&](UsageCore::Timestamp reset) {
        return UsageCore::UsageFormat::resetTime(reset, now, clock, zone, locale);
    });
}

Dashboard::Row Dashboard::row(const UsageCore::MetricReading &reading, UsageCore::Timestamp now, const QLocale &locale,
                              const ResetClock &resetClock)
{
    Row row = timelessRow(reading, locale);
    if (const UsageCore::UsageWindow *window = reading.value.windowIf())
        fillTimes(row, *window, now, resetClock);
    return row;
}

// Takes no time, clock style or zone, which is what lets DashboardRowMemo keep the result for as
// long as the reading and locale stay the same.
Dashboard::Row Dashboard::timelessRow(const UsageCore::MetricReading &reading, const QLocale &locale)
{
    Row row;
    row.id = reading.metric;
    row.isStale = reading.isStale;
    row.title = UsageCore::MetricDescriptor::describe(reading.metric, reading.displayName).title;
    row.shortTitle = shortTitle(row.title, reading.metric.provider());
    if (const UsageCore::UsageWindow *window = reading.value.windowIf())
        fillWindowAmount(row, *window);
    else if (const UsageCore::MoneyAmount *money = reading.value.moneyIf())
        fillMoney(row, *money, locale);
    return row;
}

void Dashboard::fillTimes(Row &row, const UsageCore::UsageWindow &window, UsageCore::Timestamp now,
                          const ResetClock &resetClock)
{
    using UsageCore::UsageFormat::countdown;
    const double u = window.usedPercent;

    // Without a pace, the marker and the pace lines stay unset. DashboardRowMemo::row() repeats
    // this evaluation to decide whether the texts still hold, so a change to it has to be made in
    // both places.
    const std::optional<UsageCore::Pace> pace = UsageCore::Pace::evaluate(window, now, 0.1);
    if (pace) {
        row.timeMarker = pace->elapsedFraction;
        row.pace = pace->status;
    }

    if (window.resetsAt) {
        // A reset already past counts as zero seconds away, not as a negative time.
        const double d = std::max(0.0, *window.resetsAt - now);
        const QString in = Tr::tr("Resets in %1").arg(countdown(d));
        row.resetLine = in + middleDot + resetClock(*window.resetsAt);
        row.resetShort = in;
    }

    if (pace) {
        row.paceLine = paceLine(*pace, u);
        row.paceShort = paceShort(*pace, u);
    }
}

// Both tests for being underway are negated comparisons, so NaN counts as underway; in paceShort()
// it likewise passes both limit checks and reads by its status.
std::optional<QString> Dashboard::paceLine(const UsageCore::Pace &pace, double usedPercent)
{
    using Status = UsageCore::Pace::Status;
    // Between empty and the limit, a known projection or time left makes the
    // short line longer; everything else reads as the short line.
    const bool underway = !(usedPercent >= 100) && !(usedPercent <= 0);
    if (underway && pace.status == Status::under && pace.projectedPercentAtReset)
        return Tr::tr("Under pace \u00B7 about %1 at reset")
            .arg(UsageCore::UsageFormat::percent(*pace.projectedPercentAtReset));
    if (underway && pace.status == Status::over && pace.timeToLimit)
        return Tr::tr("Ahead of pace \u00B7 runs out in %1").arg(UsageCore::UsageFormat::countdown(*pace.timeToLimit));
    return paceShort(pace, usedPercent);
}

std::optional<QString> Dashboard::paceShort(const UsageCore::Pace &pace, double usedPercent)
{
    using Status = UsageCore::Pace::Status;
    // The amount used outranks the status: at 100 or more the limit is reached even if the pace is
    // under, and at 0 or less there is no line at all.
    if (usedPercent >= 100)
        return Tr::tr("Limit reached");
    if (usedPercent <= 0)
        return std::nullopt;
    switch (pace.status) {
    case Status::under:
        return Tr::tr("Under pace");
    case Status::onTrack:
        return Tr::tr("On pace");
    case Status::over:
        return Tr::tr("Ahead of pace");
    }
    return std::nullopt;
}

// Drops the provider's name from the front of a title: with a provider shown as "Abc", "Abc
// weekly" becomes "Weekly". A title without that prefix comes back unchanged.
QString Dashboard::shortTitle(const QString &title, std::optional<UsageCore::ProviderID> provider)
{
    if (!provider)
        return title;
    const QString prefix = provider->displayName() + u' ';
    // A title that is only the prefix stays whole, so the rest below has at least one character.
    if (!title.startsWith(prefix) || title.size() <= prefix.size())
        return title;
    QString rest = title.mid(prefix.size());
    // "Codex · GPT-5.1-Codex-Mini": the separator that followed the name goes with it.
    const QString separator = QStringLiteral("\u00B7 ");
    // The separator is removed only if something follows it; otherwise the short title would be
    // empty, and the full one is returned.
    if (rest.startsWith(separator) && rest.size() > separator.size())
        rest.remove(0, separator.size());
    else if (rest.startsWith(separator))
        return title;
    // The first character may take two UTF-16 units.
    const qsizetype firstLength = rest.size() > 1 && rest.at(0).isHighSurrogate() && rest.at(1).isLowSurrogate() ? 2 : 1;
    // Only the first character is raised, so names with capitals further on keep their spelling.
    return rest.left(firstLength).toUpper() + rest.mid(firstLength);
}

} // namespace AppUI
