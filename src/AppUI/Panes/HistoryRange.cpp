/*
 * Maps each history range to its raw text, its translated title and its length in seconds, and
 * reads the raw text back.
 */
#include "AppUI/Panes/HistoryRange.h"

#include "AppUI/Tr.h"

#include <QCoreApplication>

namespace AppUI::HistoryRanges {

QList<HistoryRange> allCases()
{
    return {HistoryRange::day, HistoryRange::week, HistoryRange::month, HistoryRange::quarter};
}

QString rawValue(HistoryRange range)
{
    switch (range) {
    case HistoryRange::day:
        return QStringLiteral("day");
    case HistoryRange::week:
        return QStringLiteral("week");
    case HistoryRange::month:
        return QStringLiteral("month");
    // The last range leaves the switch for the final return, so a value outside the enum is
    // treated as a quarter too.
    case HistoryRange::quarter:
        break;
    }
    return QStringLiteral("quarter");
}

std::optional<HistoryRange> fromRawValue(QStringView raw)
{
    // Compares against rawValue() itself, so the two directions cannot disagree; a range left out
    // of allCases() could not be read back.
    for (HistoryRange range : allCases()) {
        if (raw == rawValue(range))
            return range;
    }
    return std::nullopt;
}

QString title(HistoryRange range)
{
    switch (range) {
    case HistoryRange::day:
        return Tr::tr("24 Hours");
    case HistoryRange::week:
        return Tr::tr("7 Days");
    case HistoryRange::month:
        return Tr::tr("30 Days");
    case HistoryRange::quarter:
        break;
    }
    return Tr::tr("90 Days");
}

UsageCore::Duration length(HistoryRange range)
{
    switch (range) {
    case HistoryRange::day:
        return 86400;
    case HistoryRange::week:
        return 604800;
    case HistoryRange::month:
        // Days count a fixed 86,400 s, here 30 × 86,400, whatever the local clock does meanwhile.
        return 2592000;
    case HistoryRange::quarter:
        break;
    }
    return 7776000;
}

} // namespace AppUI::HistoryRanges
