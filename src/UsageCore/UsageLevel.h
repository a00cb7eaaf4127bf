#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace UsageCore {

// Severity band of a percent used. Works like an ordered enumeration:
// `UsageLevel::high`, `switch`, `==`, `<`, `>=`.
class UsageLevel {
public:
    enum Value { low, moderate, high, critical };

    constexpr UsageLevel() = default;
    constexpr UsageLevel(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // <50 low, <75 moderate, <90 high, else critical (NaN too).
    static UsageLevel forUsedPercent(double usedPercent);

    // "low", "moderate", "high", "critical".
    QString rawValue() const;
    static std::optional<UsageLevel> fromRawValue(QStringView raw);
    static QList<UsageLevel> allCases();

private:
    Value m_value = low;
};

inline size_t qHash(UsageLevel level, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(level.value()), seed);
}

} // namespace UsageCore
