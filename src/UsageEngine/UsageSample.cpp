/*
 * Converts a history sample to and from its JSON object and builds the key of its series. Both
 * directions use the same member names, so a change to one needs the same change in the other, and
 * samples already saved must stay readable.
 */
#include "UsageEngine/UsageSample.h"

#include "UsageCore/JsonRead.h"

namespace UsageEngine {

using namespace UsageCore;

QString UsageSample::seriesKey() const
{
    return account.rawValue + QLatin1Char('|') + metric.rawValue;
}

QJsonObject UsageSample::toJson() const
{
    QJsonObject object;
    object.insert(QLatin1String("date"), date);
    object.insert(QLatin1String("account"), account.toJson());
    object.insert(QLatin1String("metric"), metric.toJson());
    object.insert(QLatin1String("usedPercent"), usedPercent);
    // An unknown reset time is left out rather than written as null; fromJson() turns the absence
    // back into an empty optional.
    if (resetsAt)
        object.insert(QLatin1String("resetsAt"), *resetsAt);
    return object;
}

UsageSample UsageSample::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value);
    UsageSample sample;
    sample.date = JsonRead::number(object, u"date");
    sample.account = AccountID::fromJson(object.value(QLatin1String("account")));
    sample.metric = MetricID::fromJson(object.value(QLatin1String("metric")));
    sample.usedPercent = JsonRead::number(object, u"usedPercent");
    sample.resetsAt = JsonRead::optionalNumber(object, u"resetsAt");
    return sample;
}

} // namespace UsageEngine
