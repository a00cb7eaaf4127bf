/*
 * Converts a pair of account and metric to and from a JSON object with one string member for each.
 */
#include "UsageCore/MetricRef.h"

#include "UsageCore/JsonRead.h"

namespace UsageCore {

QJsonObject MetricRef::toJson() const
{
    return QJsonObject{{QStringLiteral("account"), account.toJson()},
                       {QStringLiteral("metric"), metric.toJson()}};
}

MetricRef MetricRef::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value);
    // Read before the metric, so when both members are bad the error names the account.
    AccountID account(JsonRead::string(object, u"account"));
    MetricID metric = MetricID::fromJson(JsonRead::string(object, u"metric"));
    return MetricRef{std::move(account), std::move(metric)};
}

} // namespace UsageCore
