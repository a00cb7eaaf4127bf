#pragma once

#include "UsageCore/Timestamp.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace UsageCore {

// A limit window: how much of a rolling allowance is used and when it resets.
struct UsageWindow {
    // Percent used as the provider reported it; not clamped.
    double usedPercent = 0;
    std::optional<Timestamp> resetsAt;
    // Length of the window in seconds.
    std::optional<Duration> duration;

    static constexpr Duration fiveHours = 5 * 3600;
    static constexpr Duration sevenDays = 7 * 86400;

    // usedPercent limited to 0…100; NaN passes through unchanged.
    double clampedUsedPercent() const;
    // 100 − clampedUsedPercent().
    double remainingPercent() const;
    // Seconds from now to the reset, never below 0; none without a reset time.
    std::optional<Duration> timeUntilReset(Timestamp now) const;

    // "usedPercent", optional "resetsAt" (ISO 8601), optional "duration".
    // Throws EncodingError for a non-finite number or an unwritable date.
    QJsonObject toJson() const;
    // Throws DecodingError.
    static UsageWindow fromJson(const QJsonValue &value);

    friend bool operator==(const UsageWindow &, const UsageWindow &) = default;
};

} // namespace UsageCore
