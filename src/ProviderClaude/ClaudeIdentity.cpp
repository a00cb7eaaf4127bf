/*
 * Reads the account and organization out of a token answer and derives one key from their UUIDs.
 */
#include "ProviderClaude/ClaudeIdentity.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ProviderClaude {

namespace {

// A missing key, null, a number and "" all give nullopt, so a field that is set holds real text
// and externalID() need only test for presence.
std::optional<QString> nonEmptyString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

ClaudeIdentity ClaudeIdentity::fromTokenResponse(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Anything of the wrong type becomes an empty object, so the lookups below need no checks of
    // their own.
    const QJsonObject top = doc.isObject() ? doc.object() : QJsonObject();
    const QJsonObject account = top.value(QStringLiteral("account")).toObject();
    const QJsonObject organization = top.value(QStringLiteral("organization")).toObject();

    ClaudeIdentity identity;
    identity.email = nonEmptyString(account, QStringLiteral("email_address"));
    identity.accountUUID = nonEmptyString(account, QStringLiteral("uuid"));
    identity.organizationUUID = nonEmptyString(organization, QStringLiteral("uuid"));
    identity.organizationName = nonEmptyString(organization, QStringLiteral("name"));
    return identity;
}

std::optional<QString> ClaudeIdentity::externalID() const
{
    if (!accountUUID)
        return std::nullopt;
    // Account "a1" in organization "o9" gives "a1/o9", so one account in two organizations has two
    // keys.
    if (organizationUUID)
        return *accountUUID + u'/' + *organizationUUID;
    return accountUUID;
}

} // namespace ProviderClaude
