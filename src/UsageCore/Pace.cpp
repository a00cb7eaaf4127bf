/*
 * Compares the share of a limit used with the share of its window elapsed, then projects the
 * average rate forward. Status uses the clamped shares, while the projection and the time to the
 * limit use the raw percentage.
 */
#include "UsageCore/Pace.h"

namespace UsageCore {

namespace {

// Below this part of the window there is no projection.
constexpr double projectionStart = 0.05;
// Below this part of the window the use/time ratio is not trusted.
constexpr double ratioStart = 0.01;

} // namespace

std::optional<Pace> Pace::evaluate(const UsageWindow &window, Timestamp now, double tolerance)
{
    if (!window.resetsAt || !window.duration || !(*window.duration > 0))
        return std::nullopt;

    const double d = *window.duration;
    const double u = window.usedPercent;
    const Timestamp start = *window.resetsAt - d;

    // A time before the window's start counts as its start, one after the reset as its end. The
    // negated test also sends NaN to 0.
    double e = now - start;
    if (!(e > 0))
        e = 0;
    else if (e > d)
        e = d;

    Pace pace;
    pace.elapsedFraction = e / d;

    double used = u / 100;
    if (u <= 0)
        used = 0;
    else if (u > 100)
        used = 1;
    pace.usedFraction = used;

    // 30 % used after a quarter of the window projects to 120 %.
    if (pace.elapsedFraction >= projectionStart)
        pace.projectedPercentAtReset = u / pace.elapsedFraction;

    // Also keeps the division below away from an elapsed share of zero.
    if (pace.elapsedFraction < ratioStart) {
        pace.status = pace.usedFraction > tolerance ? Status::over : Status::onTrack;
    } else {
        // Half used at 0.4 elapsed gives 1.25, which is over at a tolerance of 0.1.
        const double ratio = pace.usedFraction / pace.elapsedFraction;
        if (ratio > 1 + tolerance)
            pace.status = Status::over;
        else if (ratio >= 1 - tolerance)
            pace.status = Status::onTrack;
        else
            pace.status = Status::under;
    }

    if (u > 0 && u < 100 && pace.projectedPercentAtReset && *pace.projectedPercentAtReset > 100) {
        // 40 % used in the first hour of five means 100 % after 2.5 hours, so 1.5 hours remain,
        // less than the 4 until the reset.
        const double x = e * 100 / u - e;
        if (d - e > x)
            pace.timeToLimit = std::max(x, 0.0);
    }
    return pace;
}

QString Pace::rawValue(Status status)
{
    switch (status) {
    case Status::under:
        return QStringLiteral("under");
    case Status::onTrack:
        return QStringLiteral("onTrack");
    case Status::over:
        return QStringLiteral("over");
    }
    return {};
}

std::optional<Pace::Status> Pace::statusFromRawValue(QStringView raw)
{
    for (Status status : {Status::under, Status::onTrack, Status::over}) {
        if (raw == rawValue(status))
            return status;
    }
    return std::nullopt;
}

} // namespace UsageCore
