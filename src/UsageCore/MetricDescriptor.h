#pragma once

#include "UsageCore/MetricID.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace UsageCore {

// How a metric is named and measured on screen.
class MetricDescriptor {
public:
    enum class Unit { percent, money };

    MetricID id;
    // Full, translated name (lists, popover, notifications, exports).
    QString title;
    // Compact label (menu-bar items, status line); never translated.
    QString shortLabel;
    // Label used beside the provider's icon.
    QString iconLabel;
    Unit unit = Unit::percent;

    MetricDescriptor() = default;
    // Without an icon label, the short label serves.
    MetricDescriptor(MetricID id, QString title, QString shortLabel,
                     std::optional<QString> iconLabel, Unit unit);

    // The descriptor of a metric; the provider's display name labels
    // qualified and unknown metrics (ignored for the fixed ones).
    static MetricDescriptor describe(const MetricID &metric,
                                     const std::optional<QString> &displayName = std::nullopt);
    // "sonnet-4_5" → "Sonnet 4 5".
    static QString prettify(QStringView qualifier);

    friend bool operator==(const MetricDescriptor &, const MetricDescriptor &) = default;
};

inline size_t qHash(MetricDescriptor::Unit unit, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(unit), seed);
}

} // namespace UsageCore
