/*
 * Sorts a used percentage into one of four severity bands and converts bands to and from their
 * stored names.
 */
#include "UsageCore/UsageLevel.h"

namespace UsageCore {

UsageLevel UsageLevel::forUsedPercent(double usedPercent)
{
    if (usedPercent < 50)
        return low;
    if (usedPercent < 75)
        return moderate;
    if (usedPercent < 90)
        return high;
    // NaN lands here because its comparisons above are all false; 90 itself is already critical.
    return critical;
}

QString UsageLevel::rawValue() const
{
    switch (m_value) {
    case low:
        return QStringLiteral("low");
    case moderate:
        return QStringLiteral("moderate");
    case high:
        return QStringLiteral("high");
    case critical:
        return QStringLiteral("critical");
    }
    return {};
}

std::optional<UsageLevel> UsageLevel::fromRawValue(QStringView raw)
{
    // Compares against rawValue(), so names match exactly, case included: "High" gives none.
    for (UsageLevel level : allCases()) {
        if (raw == level.rawValue())
            return level;
    }
    return std::nullopt;
}

QList<UsageLevel> UsageLevel::allCases()
{
    return {low, moderate, high, critical};
}

} // namespace UsageCore
