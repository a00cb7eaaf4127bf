/*
 * Converts one reading to and from a JSON object and looks up the descriptor that names it. Both
 * directions spell out the same member names, so a change to one must be matched in the other.
 */
#include "UsageCore/MetricReading.h"

#include "UsageCore/EncodingError.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/JsonRead.h"
#include "UsageCore/MetricDescriptor.h"

namespace UsageCore {

MetricDescriptor MetricReading::descriptor() const
{
    return MetricDescriptor::describe(metric, displayName);
}

QJsonObject MetricReading::toJson() const
{
    // Formatted first, so a time that has no text form throws before the object is built.
    const auto fetched = Iso8601::format(fetchedAt);
    if (!fetched)
        throw EncodingError(QStringLiteral("The date in \"fetchedAt\" cannot be written"));
    QJsonObject object;
    object.insert(QStringLiteral("metric"), metric.toJson());
    object.insert(QStringLiteral("value"), value.toJson());
    // Left out when there is none, not written as null; fromJson accepts either.
    if (displayName)
        object.insert(QStringLiteral("displayName"), *displayName);
    object.insert(QStringLiteral("source"), source.toJson());
    object.insert(QStringLiteral("fetchedAt"), *fetched);
    object.insert(QStringLiteral("isStale"), isStale);
    return object;
}

MetricReading MetricReading::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value);
    MetricReading reading;
    // JsonRead::string reports a missing or wrong member by its key, and MetricID::fromJson then
    // adds the check for empty text.
    reading.metric = MetricID::fromJson(JsonRead::string(object, u"metric"));
    reading.value = MetricValue::fromJson(JsonRead::objectAt(object, u"value"));
    reading.displayName = JsonRead::optionalString(object, u"displayName");
    reading.source = SourceID(JsonRead::string(object, u"source"));
    reading.fetchedAt = JsonRead::isoDate(object, u"fetchedAt");
    reading.isStale = JsonRead::boolean(object, u"isStale");
    return reading;
}

} // namespace UsageCore
