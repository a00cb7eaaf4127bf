/*
 * Converts money amounts between decimals and JSON numbers and derives the used percentage. Both
 * directions pass through double, and the two helpers turn a number that is not finite into an
 * exception that names its key.
 */
#include "UsageCore/MoneyAmount.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/EncodingError.h"
#include "UsageCore/JsonRead.h"

#include <cmath>

namespace UsageCore {

namespace {

void insertDecimal(QJsonObject &object, const QString &key, const std::optional<Decimal> &value)
{
    // An absent amount leaves its key out, so reading the object back gives an absent amount
    // again, not zero.
    if (!value)
        return;
    const double number = value->toDouble();
    // JSON has no infinity or NaN, so this must fail here rather than write something else.
    if (!std::isfinite(number))
        throw EncodingError(QStringLiteral("The number in \"%1\" is not finite").arg(key));
    object.insert(key, number);
}

std::optional<Decimal> readDecimal(const QJsonObject &object, QStringView key)
{
    const auto number = JsonRead::optionalNumber(object, key);
    if (!number)
        return std::nullopt;
    const auto decimal = Decimal::fromDouble(*number);
    if (!decimal)
        throw DecodingError(QStringLiteral("The number in \"%1\" is not finite").arg(key));
    return decimal;
}

} // namespace

QString MoneyAmount::credits()
{
    return QStringLiteral("credits");
}

std::optional<double> MoneyAmount::usedPercent() const
{
    if (!used || !limit)
        return std::nullopt;
    // A zero limit would mean dividing by zero.
    if (!(*limit > Decimal(0)))
        return std::nullopt;
    // 12.40 used of 50 gives 24.8; 60 of 50 gives 120.
    return (*used / *limit * Decimal(100)).toDouble();
}

bool MoneyAmount::isOffWithoutAmounts() const
{
    // An absent isEnabled does not equal false, so an unknown state does not count as off.
    return isEnabled == false && !used && !limit && !remaining;
}

QJsonObject MoneyAmount::toJson() const
{
    QJsonObject object;
    insertDecimal(object, QStringLiteral("used"), used);
    insertDecimal(object, QStringLiteral("limit"), limit);
    insertDecimal(object, QStringLiteral("remaining"), remaining);
    object.insert(QStringLiteral("currency"), currency);
    if (isEnabled)
        object.insert(QStringLiteral("isEnabled"), *isEnabled);
    return object;
}

MoneyAmount MoneyAmount::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value);
    MoneyAmount amount;
    amount.used = readDecimal(object, u"used");
    amount.limit = readDecimal(object, u"limit");
    amount.remaining = readDecimal(object, u"remaining");
    amount.currency = JsonRead::string(object, u"currency");
    amount.isEnabled = JsonRead::optionalBool(object, u"isEnabled");
    return amount;
}

} // namespace UsageCore
