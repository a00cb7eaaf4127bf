#include "UsageCore/ClockStyle.h"

#include <QCoreApplication>

namespace UsageCore {

QList<ClockStyle> allClockStyles()
{
    return {ClockStyle::system, ClockStyle::twelveHour, ClockStyle::twentyFourHour};
}

QString rawValue(ClockStyle style)
{
    switch (style) {
    case ClockStyle::system:
        return QStringLiteral("system");
    case ClockStyle::twelveHour:
        return QStringLiteral("twelveHour");
    case ClockStyle::twentyFourHour:
        return QStringLiteral("twentyFourHour");
    }
    return QStringLiteral("system");
}

std::optional<ClockStyle> clockStyleFromRawValue(QStringView raw)
{
    for (ClockStyle style : allClockStyles()) {
        if (raw == rawValue(style))
            return style;
    }
    return std::nullopt;
}

QString displayName(ClockStyle style)
{
    switch (style) {
    case ClockStyle::system:
        return QCoreApplication::translate("UsageCore", "System Setting");
    case ClockStyle::twelveHour:
        return QCoreApplication::translate("UsageCore", "12-Hour");
    case ClockStyle::twentyFourHour:
        return QCoreApplication::translate("UsageCore", "24-Hour");
    }
    return {};
}

} // namespace UsageCore
