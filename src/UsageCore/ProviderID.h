#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace UsageCore {

// The provider an account belongs to. Works like an enumeration:
// `ProviderID::claude`, `switch (provider)`, `==`, `<` and QHash keys.
class ProviderID {
public:
    enum Value { claude, codex, console };

    constexpr ProviderID() = default;
    constexpr ProviderID(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // Every name is fixed and never translated.
    // "claude", "codex", "console".
    QString rawValue() const;
    // "Claude", "Codex", "Claude API".
    QString displayName() const;
    // The service an account signs in to: "Claude", "ChatGPT", "Claude API".
    QString serviceName() const;
    // An account's heading: "Claude", "ChatGPT · Codex", "Claude API".
    QString headingName() const;

    // Exact, case-sensitive match of a raw value; anything else gives none.
    static std::optional<ProviderID> fromRawValue(QStringView raw);
    // claude, codex, console, in that order.
    static QList<ProviderID> allCases();

    QJsonValue toJson() const;
    // Throws DecodingError for anything but one of the three raw values.
    static ProviderID fromJson(const QJsonValue &value);

private:
    Value m_value = claude;
};

inline size_t qHash(ProviderID provider, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(provider.value()), seed);
}

} // namespace UsageCore
