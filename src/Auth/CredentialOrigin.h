#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace Auth {

// Whether an account's credentials come from this application's own sign-in
// (the broker may refresh them) or were imported (used, never refreshed).
enum class CredentialOrigin { app, imported };

// "app", "imported".
QString rawValue(CredentialOrigin origin);
// Exact match of a raw value; anything else gives none.
std::optional<CredentialOrigin> credentialOriginFromRaw(QStringView raw);
QJsonValue toJson(CredentialOrigin origin);
// Throws UsageCore::DecodingError for anything but the two raw values.
CredentialOrigin credentialOriginFromJson(const QJsonValue &value);

inline size_t qHash(CredentialOrigin origin, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(origin), seed);
}

} // namespace Auth
