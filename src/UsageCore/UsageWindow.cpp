/*
 * Limits a window's raw percentage for display, works out the time left until its reset, and
 * converts the window to and from JSON. The stored usedPercent is never altered here; limits apply
 * only to returned values.
 */
#include "UsageCore/UsageWindow.h"

#include "UsageCore/EncodingError.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/JsonRead.h"

#include <cmath>

namespace UsageCore {

namespace {

// JSON has no form for NaN or infinity, and Qt would write null instead, so this throws and names
// the key.
QJsonValue finiteNumber(double value, QStringView key)
{
    if (!std::isfinite(value))
        throw EncodingError(QStringLiteral("The number in \"%1\" is not finite").arg(key));
    return QJsonValue(value);
}

} // namespace

double UsageWindow::clampedUsedPercent() const
{
    if (std::isnan(usedPercent))
        return usedPercent;
    if (usedPercent <= 0)
        return 0;
    if (usedPercent >= 100)
        return 100;
    return usedPercent;
}

double UsageWindow::remainingPercent() const
{
    if (usedPercent <= 0)
        return 100;
    // Usage of 130 gives 100 − 100 = 0, and −5 has already returned 100. NaN stays NaN, because
    // std::min returns its first argument when the comparison is false.
    return 100 - std::min(usedPercent, 100.0);
}

std::optional<Duration> UsageWindow::timeUntilReset(Timestamp now) const
{
    if (!resetsAt)
        return std::nullopt;
    const Duration left = *resetsAt - now;
    // A passed reset, or a difference that is not a number, counts as due now; none is left to
    // mean that no reset time is known.
    if (std::isnan(left) || left <= 0)
        return 0.0;
    return left;
}

QJsonObject UsageWindow::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("usedPercent"), finiteNumber(usedPercent, u"usedPercent"));
    if (resetsAt) {
        const auto text = Iso8601::format(*resetsAt);
        if (!text)
            throw EncodingError(QStringLiteral("The date in \"resetsAt\" cannot be written"));
        object.insert(QStringLiteral("resetsAt"), *text);
    }
    if (duration)
        object.insert(QStringLiteral("duration"), finiteNumber(*duration, u"duration"));
    return object;
}

UsageWindow UsageWindow::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value);
    UsageWindow window;
    window.usedPercent = JsonRead::number(object, u"usedPercent");
    window.resetsAt = JsonRead::optionalIsoDate(object, u"resetsAt");
    window.duration = JsonRead::optionalNumber(object, u"duration");
    return window;
}

} // namespace UsageCore
