#pragma once

#include "UsageCore/Timestamp.h"

#include <QString>
#include <optional>

namespace UsageEngine {

// One reading of a provider's public status page.
struct ServiceStatus {
    // The page's overall indicator. Ordered by severity, not by declaration:
    // none < unknown < maintenance < minor < major < critical.
    enum class Indicator { none, maintenance, minor, major, critical, unknown };

    Indicator indicator = Indicator::unknown;
    // The page's own summary, or "Unknown" when it gives none.
    QString description;
    // When the check that produced this reading began.
    UsageCore::Timestamp checkedAt = 0;

    bool isOperational() const { return indicator == Indicator::none; }

    // 0 none, 1 unknown, 2 maintenance, 3 minor, 4 major, 5 critical.
    static int severityRank(Indicator indicator);
    // "none", "maintenance", "minor", "major", "critical", "unknown".
    static QString rawValue(Indicator indicator);
    // Exact, case-sensitive match of one of the six texts.
    static std::optional<Indicator> indicatorFromRawValue(const QString &raw);

    bool operator==(const ServiceStatus &) const = default;
};

inline bool operator<(ServiceStatus::Indicator a, ServiceStatus::Indicator b)
{
    return ServiceStatus::severityRank(a) < ServiceStatus::severityRank(b);
}
inline bool operator>(ServiceStatus::Indicator a, ServiceStatus::Indicator b) { return b < a; }
inline bool operator<=(ServiceStatus::Indicator a, ServiceStatus::Indicator b) { return !(b < a); }
inline bool operator>=(ServiceStatus::Indicator a, ServiceStatus::Indicator b) { return !(a < b); }

} // namespace UsageEngine
