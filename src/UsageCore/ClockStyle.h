#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace UsageCore {

// How reset times are written: the locale's own hour cycle, or a fixed
// 12-hour or 24-hour clock. Stored in settings as its raw value.
enum class ClockStyle { system, twelveHour, twentyFourHour };

// Every clock style, in menu order.
QList<ClockStyle> allClockStyles();

// "system", "twelveHour" or "twentyFourHour".
QString rawValue(ClockStyle style);

// The style with this exact raw value, or none.
std::optional<ClockStyle> clockStyleFromRawValue(QStringView raw);

// The localized name shown in menus and pickers.
QString displayName(ClockStyle style);

} // namespace UsageCore
