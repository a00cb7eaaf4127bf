/*
 * Moves a reading's value in and out of JSON and answers questions that hold for both kinds. The
 * variant in the header is the single source of truth: each method asks windowIf() first and
 * treats anything else as money, so a third kind would need a branch in each of them.
 */
#include "UsageCore/MetricValue.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

namespace UsageCore {

std::optional<UsageWindow> MetricValue::window() const
{
    if (const UsageWindow *w = windowIf())
        return *w;
    return std::nullopt;
}

std::optional<MoneyAmount> MetricValue::money() const
{
    if (const MoneyAmount *m = moneyIf())
        return *m;
    return std::nullopt;
}

std::optional<double> MetricValue::usedPercent() const
{
    if (const UsageWindow *w = windowIf())
        return w->usedPercent;
    // With the window ruled out the value is taken to be money, hence no null check.
    return moneyIf()->usedPercent();
}

QJsonObject MetricValue::toJson() const
{
    if (const UsageWindow *w = windowIf()) {
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("window")},
                           {QStringLiteral("window"), w->toJson()}};
    }
    return QJsonObject{{QStringLiteral("kind"), QStringLiteral("money")},
                       {QStringLiteral("money"), moneyIf()->toJson()}};
}

MetricValue MetricValue::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value);
    // The kind alone picks the payload; a payload under the other key is never looked at.
    const QString kind = JsonRead::string(object, u"kind");
    if (kind == u"window")
        return UsageWindow::fromJson(JsonRead::objectAt(object, u"window"));
    if (kind == u"money")
        return MoneyAmount::fromJson(JsonRead::objectAt(object, u"money"));
    throw DecodingError(QStringLiteral("Unknown metric value kind \"%1\"").arg(kind));
}

} // namespace UsageCore
