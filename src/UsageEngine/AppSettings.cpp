/*
 * Holds the general settings to their limits and converts them to and from JSON. The refresh
 * interval is private and passes through clampedInterval() on construction and on every later
 * change, including one read from a document. The other choices are public fields and are stored
 * as given. Reading starts from a default object and overwrites only what the document supplies in
 * readable form.
 */
#include "UsageEngine/AppSettings.h"

#include "Persistence/DocumentLoad.h"
#include "Persistence/JSONFileStore.h"
#include "UsageCore/DecodingError.h"

#include <algorithm>
#include <cmath>

namespace UsageEngine {

using UsageCore::Duration;

AppSettings::AppSettings(Duration refreshInterval, UsageCore::ClockStyle clockStyle, AlertSettings alerts,
                         PopoverLayout popoverLayout)
    : clockStyle(clockStyle)
    , alerts(std::move(alerts))
    , popoverLayout(popoverLayout)
    , m_refreshInterval(clampedInterval(refreshInterval))
{
}

Duration AppSettings::clampedInterval(Duration seconds)
{
    // Every comparison with NaN is false, so std::clamp would hand NaN back unchanged; it has to
    // be caught first. Infinities need no such test and end at the nearer limit.
    if (std::isnan(seconds))
        return minimumRefreshInterval;
    // For example, 10 becomes 30, 300 stays, and 100000 becomes 86400.
    return std::clamp(seconds, minimumRefreshInterval, maximumRefreshInterval);
}

void AppSettings::setRefreshInterval(Duration seconds)
{
    m_refreshInterval = clampedInterval(seconds);
}

QList<Duration> AppSettings::refreshChoices()
{
    return {60, 120, 300, 600, 900, 1800};
}

QJsonObject AppSettings::toJson() const
{
    QJsonObject object;
    // The clamped interval is always finite, which matters because JSON has no form for NaN or
    // infinity.
    object.insert(QStringLiteral("refreshInterval"), m_refreshInterval);
    object.insert(QStringLiteral("clockStyle"), UsageCore::rawValue(clockStyle));
    object.insert(QStringLiteral("alerts"), alerts.toJson());
    object.insert(QStringLiteral("popoverLayout"), rawValue(popoverLayout));
    return object;
}

AppSettings AppSettings::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        throw UsageCore::DecodingError(QStringLiteral("Settings are not a JSON object"));
    const QJsonObject object = value.toObject();
    AppSettings settings;

    // A number that is not finite counts as unreadable.
    const QJsonValue interval = object.value(QStringLiteral("refreshInterval"));
    // An unreadable interval keeps the default of 300, while a readable one outside the limits is
    // clamped: 5 gives 30, not 300.
    if (interval.isDouble() && std::isfinite(interval.toDouble()))
        settings.setRefreshInterval(interval.toDouble());

    const QJsonValue clock = object.value(QStringLiteral("clockStyle"));
    // Text that names no known style falls back to the same default that a missing key leaves in
    // place.
    if (clock.isString())
        settings.clockStyle = UsageCore::clockStyleFromRawValue(clock.toString()).value_or(UsageCore::ClockStyle::system);

    // Only a value that is no object at all gives the default alert
    // settings; an object is read key by key.
    const QJsonValue alerts = object.value(QStringLiteral("alerts"));
    // The test also keeps AlertSettings::fromJson() from throwing, as it does for a value that is
    // no object; one bad key would otherwise reject all the settings.
    if (alerts.isObject())
        settings.alerts = AlertSettings::fromJson(alerts);

    const QJsonValue layout = object.value(QStringLiteral("popoverLayout"));
    if (layout.isString())
        settings.popoverLayout = popoverLayoutFromRawValue(layout.toString()).value_or(PopoverLayout::cards);

    return settings;
}

AppSettings AppSettings::load(const Persistence::JSONFileStore &store, UsageCore::Timestamp now)
{
    return Persistence::loadOrKeepUnreadable<AppSettings>(store, now).value_or(AppSettings());
}

} // namespace UsageEngine
