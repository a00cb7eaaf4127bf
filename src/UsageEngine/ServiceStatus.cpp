/*
 * Converts status indicators to a severity rank and to and from their text form. The header's
 * comparison operators rest on the rank, so changing a number here changes how indicators compare.
 */
#include "UsageEngine/ServiceStatus.h"

namespace UsageEngine {

int ServiceStatus::severityRank(Indicator indicator)
{
    switch (indicator) {
    case Indicator::none: return 0;
    case Indicator::unknown: return 1;
    case Indicator::maintenance: return 2;
    case Indicator::minor: return 3;
    case Indicator::major: return 4;
    case Indicator::critical: return 5;
    }
    // Reached only by a value outside the enumerators, which then ranks like unknown.
    return 1;
}

QString ServiceStatus::rawValue(Indicator indicator)
{
    switch (indicator) {
    case Indicator::none: return QStringLiteral("none");
    case Indicator::maintenance: return QStringLiteral("maintenance");
    case Indicator::minor: return QStringLiteral("minor");
    case Indicator::major: return QStringLiteral("major");
    case Indicator::critical: return QStringLiteral("critical");
    case Indicator::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

// Compares against rawValue(), so both directions share one set of texts. A new enumerator must
// also be added to this list, or its text will give nullopt. "Major" gives nullopt too, because
// case counts.
std::optional<ServiceStatus::Indicator> ServiceStatus::indicatorFromRawValue(const QString &raw)
{
    for (Indicator i : {Indicator::none, Indicator::maintenance, Indicator::minor, Indicator::major,
                        Indicator::critical, Indicator::unknown}) {
        if (rawValue(i) == raw)
            return i;
    }
    return std::nullopt;
}

} // namespace UsageEngine
