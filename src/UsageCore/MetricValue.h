#pragma once

#include "UsageCore/MoneyAmount.h"
#include "UsageCore/UsageWindow.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>
#include <variant>

namespace UsageCore {

// The value of a reading: a limit window or a money amount.
class MetricValue {
public:
    enum class Kind { window, money };

    // A window at 0 %.
    MetricValue() = default;
    MetricValue(UsageWindow window) : m_value(std::move(window)) {}
    MetricValue(MoneyAmount money) : m_value(std::move(money)) {}

    Kind kind() const { return m_value.index() == 0 ? Kind::window : Kind::money; }
    bool isWindow() const { return kind() == Kind::window; }
    bool isMoney() const { return kind() == Kind::money; }

    // The payload of a window value, else none.
    std::optional<UsageWindow> window() const;
    // The payload of a money value, else none.
    std::optional<MoneyAmount> money() const;
    // Direct access without copying; nullptr for the other kind.
    const UsageWindow *windowIf() const { return std::get_if<UsageWindow>(&m_value); }
    const MoneyAmount *moneyIf() const { return std::get_if<MoneyAmount>(&m_value); }
    UsageWindow *windowIf() { return std::get_if<UsageWindow>(&m_value); }
    MoneyAmount *moneyIf() { return std::get_if<MoneyAmount>(&m_value); }

    // A window's raw usedPercent (not clamped); a money amount's usedPercent().
    std::optional<double> usedPercent() const;

    // {"kind": "window", "window": {...}} or {"kind": "money", "money": {...}}
    QJsonObject toJson() const;
    // Throws DecodingError.
    static MetricValue fromJson(const QJsonValue &value);

    friend bool operator==(const MetricValue &, const MetricValue &) = default;

private:
    std::variant<UsageWindow, MoneyAmount> m_value;
};

} // namespace UsageCore
