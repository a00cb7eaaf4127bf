/*
 * Keeps the names of all providers in one constant table and answers each lookup from it. The raw
 * value is the stored form: toJson() writes it, and fromJson() finds the provider by comparing it
 * with each row's. A new provider needs both an enum value and a row here.
 */
#include "UsageCore/ProviderID.h"

#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

namespace UsageCore {

namespace {

// The pointers refer to string literals, so the table can be built at compile time and its texts
// live as long as the program.
struct Names {
    ProviderID::Value provider;
    const char16_t *raw;
    const char16_t *display;
    const char16_t *service;
    const char16_t *heading;
};

// Every name of every provider, in allCases() order.
constexpr Names names[] = {
    {ProviderID::claude, u"claude", u"Claude", u"Claude", u"Claude"},
    {ProviderID::codex, u"codex", u"Codex", u"ChatGPT", u"ChatGPT \u00B7 Codex"},
    {ProviderID::console, u"console", u"Claude API", u"Claude API", u"Claude API"},
};

const Names &namesOf(ProviderID::Value provider)
{
    for (const Names &entry : names) {
        if (entry.provider == provider)
            return entry;
    }
    // A value without a row would take the names of the first one.
    return names[0]; // not reached: every value has its entry
}

} // namespace

QString ProviderID::rawValue() const
{
    return QString::fromUtf16(namesOf(m_value).raw);
}

QString ProviderID::displayName() const
{
    return QString::fromUtf16(namesOf(m_value).display);
}

QString ProviderID::serviceName() const
{
    return QString::fromUtf16(namesOf(m_value).service);
}

QString ProviderID::headingName() const
{
    return QString::fromUtf16(namesOf(m_value).heading);
}

std::optional<ProviderID> ProviderID::fromRawValue(QStringView raw)
{
    for (ProviderID provider : allCases()) {
        // Compares the whole text, so "Claude" does not match "claude".
        if (raw == provider.rawValue())
            return provider;
    }
    return std::nullopt;
}

QList<ProviderID> ProviderID::allCases()
{
    QList<ProviderID> all;
    // The order of the rows is the order callers see.
    for (const Names &entry : names)
        all.append(entry.provider);
    return all;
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
