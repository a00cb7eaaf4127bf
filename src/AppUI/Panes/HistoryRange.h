#pragma once

#include "UsageCore/Timestamp.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace AppUI {

// The spans the History pane offers; the longest is as long as the history
// keeps samples.
enum class HistoryRange { day, week, month, quarter };

namespace HistoryRanges {

QList<HistoryRange> allCases();
// "day", "week", "month", "quarter".
QString rawValue(HistoryRange range);
// Exactly one of the raw values (case-sensitive); none for any other text.
std::optional<HistoryRange> fromRawValue(QStringView raw);
// "24 Hours", "7 Days", "30 Days", "90 Days", localized.
QString title(HistoryRange range);
// 86,400 s, 604,800 s, 2,592,000 s, 7,776,000 s.
UsageCore::Duration length(HistoryRange range);

} // namespace HistoryRanges

} // namespace AppUI
