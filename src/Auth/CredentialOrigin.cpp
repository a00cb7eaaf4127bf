/*
 * Converts a credential origin to its text or JSON form and back, with the JSON functions built on
 * the text ones.
 */
#include "Auth/CredentialOrigin.h"

#include "UsageCore/DecodingError.h"

namespace Auth {

QString rawValue(CredentialOrigin origin)
{
    // Any value but imported becomes "app", so a further enumerator would need its own case here.
    return origin == CredentialOrigin::imported ? QStringLiteral("imported") : QStringLiteral("app");
}

std::optional<CredentialOrigin> credentialOriginFromRaw(QStringView raw)
{
    if (raw == u"app")
        return CredentialOrigin::app;
    if (raw == u"imported")
        return CredentialOrigin::imported;
    return std::nullopt;
}

QJsonValue toJson(CredentialOrigin origin)
{
    return QJsonValue(rawValue(origin));
}

CredentialOrigin credentialOriginFromJson(const QJsonValue &value)
{
    // A value that is not a string and an unknown string end in the same error.
    if (value.isString()) {
        if (const auto origin = credentialOriginFromRaw(value.toString()))
            return *origin;
    }
    throw UsageCore::DecodingError(QStringLiteral("Unknown credential origin"));
}

} // namespace Auth
