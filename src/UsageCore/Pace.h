#pragma once

#include "UsageCore/Timestamp.h"
#include "UsageCore/UsageWindow.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace UsageCore {

// How the use of a window compares with the time that has passed in it.
struct Pace {
    enum class Status { under, onTrack, over };

    // Part of the window's length that has passed (0…1).
    double elapsedFraction = 0;
    // Part of the limit used (0…1).
    double usedFraction = 0;
    // Percent reached at the reset at the average rate so far; none early on.
    std::optional<double> projectedPercentAtReset;
    Status status = Status::onTrack;
    // Seconds from now until the limit is reached, when that comes before the reset.
    std::optional<Duration> timeToLimit;

    // None without a reset time or a positive length.
    static std::optional<Pace> evaluate(const UsageWindow &window, Timestamp now, double tolerance);

    // "under", "onTrack", "over".
    static QString rawValue(Status status);
    static std::optional<Status> statusFromRawValue(QStringView raw);

    friend bool operator==(const Pace &, const Pace &) = default;
};

} // namespace UsageCore
