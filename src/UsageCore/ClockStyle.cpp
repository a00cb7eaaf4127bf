/*
 * Maps each clock style to a fixed raw value for storage and a translated name for display.
 * Reading back searches allClockStyles, so a new style must be added there as well as to both
 * switches, or its stored value won't be recognized.
 */
#include "UsageCore/ClockStyle.h"

#include "UsageCore/Tr.h"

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
    // Reached only by a value outside the enum, such as one made by a cast.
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
        return Tr::tr("System Setting");
    case ClockStyle::twelveHour:
        return Tr::tr("12-Hour");
    case ClockStyle::twentyFourHour:
        return Tr::tr("24-Hour");
    }
    return {};
}

} // namespace UsageCore
