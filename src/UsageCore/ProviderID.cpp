#include "UsageCore/ProviderID.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

namespace UsageCore {

QString ProviderID::rawValue() const
{
    switch (m_value) {
    case claude:
        return QStringLiteral("claude");
    case codex:
        return QStringLiteral("codex");
    case console:
        return QStringLiteral("console");
    }
    return {};
}

QString ProviderID::displayName() const
{
    switch (m_value) {
    case claude:
        return QStringLiteral("Claude");
    case codex:
        return QStringLiteral("Codex");
    case console:
        return QStringLiteral("Claude API");
    }
    return {};
}

std::optional<ProviderID> ProviderID::fromRawValue(QStringView raw)
{
    for (ProviderID provider : allCases()) {
        if (raw == provider.rawValue())
            return provider;
    }
    return std::nullopt;
}

QList<ProviderID> ProviderID::allCases()
{
    return {claude, codex, console};
}

QJsonValue ProviderID::toJson() const
{
    return QJsonValue(rawValue());
}

ProviderID ProviderID::fromJson(const QJsonValue &value)
{
    const QString raw = JsonRead::string(value);
    if (const auto provider = fromRawValue(raw))
        return *provider;
    throw DecodingError(QStringLiteral("Cannot initialize ProviderID from invalid String value %1").arg(raw));
}

} // namespace UsageCore
