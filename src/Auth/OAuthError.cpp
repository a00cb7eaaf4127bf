/*
 * Builds the errors that carry details and turns each kind into a translated sentence for the
 * user. Each factory here fixes the kind and fills only the fields that kind uses; description
 * then picks its text by kind and reads those fields back.
 */
#include "Auth/OAuthError.h"

#include "Auth/Tr.h"

#include <QStringList>

namespace Auth {

// m_text holds the error code here but the explanation in invalidTokenResponse, so it must be read
// together with the kind.
OAuthError OAuthError::authorizationFailed(QString code, std::optional<QString> description)
{
    OAuthError e(Kind::authorizationFailed);
    e.m_text = std::move(code);
    e.m_description = std::move(description);
    return e;
}

OAuthError OAuthError::portsInUse(QList<quint16> ports)
{
    OAuthError e(Kind::portsInUse);
    e.m_ports = std::move(ports);
    return e;
}

OAuthError OAuthError::tokenEndpoint(HTTP::HTTPError error)
{
    OAuthError e(Kind::tokenEndpoint);
    e.m_http = std::move(error);
    return e;
}

OAuthError OAuthError::invalidTokenResponse(QString what)
{
    OAuthError e(Kind::invalidTokenResponse);
    e.m_text = std::move(what);
    return e;
}

QString OAuthError::description() const
{
    switch (m_kind) {
    case Kind::authorizationFailed:
        // The provider's wording comes first, with the code in brackets. One arg call fills both,
        // so a "%2" inside the description is left as it is.
        if (m_description)
            return Tr::tr("Sign-in failed: %1 (%2)").arg(*m_description, m_text);
        return Tr::tr("Sign-in failed (%1)").arg(m_text);
    // Ports 8001 and 8002 read as "8001 or 8002".
    case Kind::portsInUse: {
        QStringList numbers;
        for (quint16 port : m_ports)
            numbers.append(QString::number(port));
        return Tr::tr("Sign-in needs local port %1, which is in use. If a `codex login` is waiting in a "
                      "terminal, finish or cancel it and try again.")
            .arg(numbers.join(QStringLiteral(" or ")));
    }
    case Kind::tokenEndpoint:
        return Tr::tr("Token request failed. %1").arg(m_http ? m_http->description() : QString());
    case Kind::invalidTokenResponse:
        return Tr::tr("Unexpected token response: %1").arg(m_text);
    case Kind::invalidGrant:
        return Tr::tr("Your sign-in has expired. Please sign in again.");
    case Kind::stateMismatch:
        return Tr::tr("Sign-in failed: the browser response did not match this request.");
    case Kind::missingCode:
        return Tr::tr("Sign-in failed: no authorization code was returned.");
    case Kind::timedOut:
        return Tr::tr("Sign-in timed out. Please try again.");
    case Kind::cancelled:
        return Tr::tr("Sign-in was cancelled.");
    case Kind::noRefreshToken:
        return Tr::tr("The provider did not return a refresh token.");
    case Kind::refreshNotAllowed:
        return Tr::tr("These credentials belong to another app and are read-only here.");
    }
    // Reached only for a value outside the enum, since each kind above returns.
    return {};
}

} // namespace Auth
