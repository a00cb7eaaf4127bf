#pragma once

#include "UsageCore/Decimal.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace UsageCore {

// A money or credit amount: extra usage, a credit balance, spend.
struct MoneyAmount {
    std::optional<Decimal> used;
    std::optional<Decimal> limit;
    std::optional<Decimal> remaining;
    // An ISO currency code, or credits() for a counted credit balance.
    QString currency;
    // Whether the provider reports the money limit as switched on.
    std::optional<bool> isEnabled;

    // "credits"
    static QString credits();

    // used / limit × 100 in decimal arithmetic; none without both amounts or
    // when the limit is not above 0. Not clamped.
    std::optional<double> usedPercent() const;
    // isEnabled is present and false, and no amount is present.
    bool isOffWithoutAmounts() const;

    // "used", "limit", "remaining" (numbers, optional), "currency",
    // "isEnabled" (optional).
    QJsonObject toJson() const;
    // Throws DecodingError.
    static MoneyAmount fromJson(const QJsonValue &value);

    friend bool operator==(const MoneyAmount &, const MoneyAmount &) = default;
};

} // namespace UsageCore
