#pragma once

#include "UsageCore/ClockStyle.h"
#include "UsageCore/Decimal.h"
#include "UsageCore/Timestamp.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

// The text forms every surface shares: whole percents, compact countdowns,
// reset times in the chosen clock style, and money or credit amounts.
// Stateless; nothing here fails or throws.
namespace UsageCore::UsageFormat {

// The pseudo-currency of credit balances, compared exactly.
inline constexpr char16_t creditsCurrency[] = u"credits";

// The whole number a percentage is shown as: rounded half away from zero,
// never 100 before it is 100, never below 0 (and 0 for a value that is not
// finite).
qint64 wholePercent(double value);

// "42%": wholePercent() with a percent sign; "–" for a value that is not
// finite. Not localized.
QString percent(double value);

// "now", "<1m", "42m", "3h 5m", "2d 4h": minutes and hours cut, never
// rounded up.
QString countdown(Duration seconds);
// What countdown() makes its text of: the whole minutes, or -1 for "now".
// Two durations of the same step read the same.
qint64 countdownStep(Duration seconds);

// The reset time in the locale's pattern for the clock style, preceded by
// the weekday when it falls within the next 6 days but not today, or by the
// month and day when it is further away or in the past on another day.
// "Calendar day" is judged in `zone`.
QString resetTime(Timestamp reset, Timestamp now, ClockStyle style,
                  const QTimeZone &zone = QTimeZone::systemTimeZone(), const QLocale &locale = QLocale());

// "$12.30", "1,234.5 credits": the currency format of the locale with two
// fraction digits; credits as a plain number with up to two.
QString money(const Decimal &amount, const QString &currency, const QLocale &locale = QLocale());

// "$12.34", "$123", "$1.2K", "1,235cr": the short form for the menu bar and
// the status line.
QString compactMoney(const Decimal &amount, const QString &currency, const QLocale &locale = QLocale());

} // namespace UsageCore::UsageFormat
