#pragma once

#include "AppUI/Panes/HistoryRange.h"
#include "UsageCore/ClockStyle.h"
#include "UsageCore/Timestamp.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace AppUI {

// The time axis of the History chart: the chosen range ending now, with
// marks at whole days (7, 30 and 90 days) or whole hours (24 hours) of the
// local calendar, evenly spaced, labelled in the locale's date format
// ("Dec 10", "10. Dez.") or in the application's clock style ("4 PM",
// "16:00"). Worked out without any widget.
struct HistoryTimeAxis {
    struct Tick {
        UsageCore::Timestamp at = 0;
        QString label;
        friend bool operator==(const Tick &, const Tick &) = default;
    };

    UsageCore::Timestamp start = 0;
    UsageCore::Timestamp end = 0;
    // Inside (start, end] (less the edge room), oldest first; no two share
    // a label.
    QList<Tick> ticks;
    // The distance between neighbouring marks in whole hours or whole days.
    int step = 0;
    bool stepsInHours = false;

    // The axis of `range` ending at `now`, with at most `maxTicks` marks
    // (at least the range's widest step is used, whatever `maxTicks` says)
    // and none closer than `edgeRoom` seconds to either end, where its label
    // would not fit.
    static HistoryTimeAxis make(HistoryRange range, UsageCore::Timestamp now, UsageCore::ClockStyle clock,
                                const QTimeZone &zone = QTimeZone::systemTimeZone(), const QLocale &locale = QLocale(),
                                int maxTicks = 8, UsageCore::Duration edgeRoom = 0);

    // The steps a range's marks may take, narrowest first: hours for a
    // day, days for the others.
    static QList<int> steps(HistoryRange range);
};

} // namespace AppUI
