#pragma once

#include "UsageCore/ProviderID.h"
#include "UsageCore/Timestamp.h"
#include "UsageEngine/Deployment.h"
#include "UsageEngine/ServiceStatus.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <optional>

namespace UsageEngine {

// One of the two public status pages the application knows. Works like an
// enumeration: `StatusPage::claude`, `switch`, `==` and QHash/QSet keys.
class StatusPage {
public:
    enum Value { claude, openAI };

    constexpr StatusPage() = default;
    constexpr StatusPage(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // Codex accounts use the OpenAI page; Claude and Claude API accounts the
    // Claude page.
    static StatusPage forProvider(UsageCore::ProviderID provider);
    // claude, openAI.
    static QList<StatusPage> allCases();
    // "claude" or "openAI", exactly; anything else gives none.
    static std::optional<StatusPage> fromRawValue(QStringView raw);

    // "claude", "openAI".
    QString rawValue() const;
    // "Claude", "OpenAI" (fixed, never translated).
    QString name() const;
    // The page for people: the status host's base URL.
    QUrl pageURL(const Deployment &deployment = {}) const;
    // The machine-readable summary: pageURL + "api/v2/status.json".
    QUrl apiURL(const Deployment &deployment = {}) const;

    // Reads a summary document. Throws HTTP::HTTPError::decoding("status page
    // response has no status object") when it is not an object with a
    // "status" object; an unknown or missing indicator reads as unknown, a
    // missing or empty description as "Unknown".
    static ServiceStatus parse(const QByteArray &body, UsageCore::Timestamp now);

private:
    Value m_value = claude;
};

inline size_t qHash(StatusPage page, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(page.value()), seed);
}

} // namespace UsageEngine
