/*
 * Decides when a token set is due for refresh, merges a refreshed set over the old one, and
 * converts sets to and from JSON. Reading applies the same isUsable test as token responses do, so
 * stored text that could not be sent is rejected with a DecodingError.
 */
#include "Auth/TokenSet.h"

#include "HTTP/Redactor.h"
#include "UsageCore/DecodingError.h"
#include "UsageCore/JsonRead.h"

#include <QJsonArray>

namespace Auth {

bool TokenSet::needsRefresh(UsageCore::Timestamp now, UsageCore::Duration leeway) const
{
    if (!expiresAt)
        return false;
    // With expiresAt 1000 and leeway 300 this turns true at 700 and stays true after expiry.
    return leeway >= *expiresAt - now;
}

// The access token, expiry and obtainedAt come from the refreshed set, even when its expiry is
// unset. Only a missing refresh token, id token or scope list is taken from the old one.
TokenSet TokenSet::merging(const TokenSet &refreshed) const
{
    TokenSet merged = refreshed;
    if (!merged.refreshToken)
        merged.refreshToken = refreshToken;
    if (!merged.idToken)
        merged.idToken = idToken;
    if (merged.scopes.isEmpty())
        merged.scopes = scopes;
    return merged;
}

bool TokenSet::isSendable(QStringView token)
{
    // Visible ASCII only: a space, line break or accented letter fails. Empty text passes, which
    // is why isUsable tests for it separately.
    for (const QChar c : token)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    return true;
}

bool TokenSet::isUsable(QStringView token)
{
    return !token.isEmpty() && token.size() <= maxTokenLength && isSendable(token);
}

void TokenSet::rememberForRedaction() const
{
    HTTP::Redactor::remember(accessToken);
    if (refreshToken)
        HTTP::Redactor::remember(*refreshToken);
    if (idToken)
        HTTP::Redactor::remember(*idToken);
}

QJsonObject TokenSet::toJson() const
{
    // Absent values leave their key out instead of writing null.
    QJsonObject o;
    o.insert(QStringLiteral("accessToken"), accessToken);
    if (refreshToken)
        o.insert(QStringLiteral("refreshToken"), *refreshToken);
    if (idToken)
        o.insert(QStringLiteral("idToken"), *idToken);
    if (expiresAt)
        o.insert(QStringLiteral("expiresAt"), *expiresAt);
    o.insert(QStringLiteral("scopes"), QJsonArray::fromStringList(scopes));
    o.insert(QStringLiteral("obtainedAt"), obtainedAt);
    return o;
}

TokenSet TokenSet::fromJson(const QJsonObject &object)
{
    using namespace UsageCore::JsonRead;
    TokenSet set;
    set.accessToken = string(object, u"accessToken");
    if (!isUsable(set.accessToken))
        throw UsageCore::DecodingError(QStringLiteral("accessToken: not a usable token"));
    set.refreshToken = optionalString(object, u"refreshToken");
    if (set.refreshToken && !isUsable(*set.refreshToken))
        throw UsageCore::DecodingError(QStringLiteral("refreshToken: not a usable token"));
    set.idToken = optionalString(object, u"idToken");
    if (set.idToken && !isUsable(*set.idToken))
        throw UsageCore::DecodingError(QStringLiteral("idToken: not a usable token"));
    set.expiresAt = optionalNumber(object, u"expiresAt");
    for (const QJsonValue &scope : array(object, u"scopes"))
        set.scopes.append(string(scope));
    set.obtainedAt = number(object, u"obtainedAt");
    return set;
}

} // namespace Auth
