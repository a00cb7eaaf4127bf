#pragma once

#include "UsageCore/Timestamp.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace AppUI::HistoryDateText {

// The date in the locale's medium date style and short time style ("Mar 5,
// 2026, 2:05 PM"), in `zone`; the application's clock style does not apply.
QString mediumDateShortTime(UsageCore::Timestamp date, const QLocale &locale = QLocale(),
                            const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace AppUI::HistoryDateText
