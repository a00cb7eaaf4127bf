/*
 * Works out whose tokens these are by decoding the claims of each token and filling the identity
 * field by field. The identity token comes first and the access token only fills fields that are
 * still unset, so one result can combine both, such as the email from the first and the plan type
 * from the second.
 */
#include "ProviderCodex/CodexIdentity.h"

#include "Auth/JWTClaims.h"

#include <QJsonObject>
#include <QList>

namespace ProviderCodex {

namespace {

std::optional<QString> stringMember(const std::optional<QJsonObject> &object, const QString &key)
{
    if (!object)
        return std::nullopt;
    const QJsonValue value = object->value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

CodexIdentity CodexIdentity::fromTokens(const Auth::TokenSet &tokens, const QString &openAIAPIHost)
{
    QList<Auth::JWTClaims> claimSets;
    // The order of this list sets the precedence. A token whose claims cannot be read is left out;
    // with none readable, every field stays unset.
    if (tokens.idToken) {
        if (auto claims = Auth::JWTClaims::fromToken(*tokens.idToken))
            claimSets += *claims;
    }
    if (auto claims = Auth::JWTClaims::fromToken(tokens.accessToken))
        claimSets += *claims;

    const QString profileClaim = QStringLiteral("https://") + openAIAPIHost + QStringLiteral("/profile");
    const QString authClaim = QStringLiteral("https://") + openAIAPIHost + QStringLiteral("/auth");

    CodexIdentity identity;
    for (const Auth::JWTClaims &claims : claimSets) {
        if (!identity.email) {
            // An "email" that is not text counts as missing, so the profile claim is tried next.
            const std::optional<QJsonValue> email = claims[QStringLiteral("email")];
            if (email && email->isString())
                identity.email = email->toString();
            else
                identity.email = stringMember(claims.object(profileClaim), QStringLiteral("email"));
        }
        const std::optional<QJsonObject> auth = claims.object(authClaim);
        if (!identity.chatGPTAccountID)
            identity.chatGPTAccountID = stringMember(auth, QStringLiteral("chatgpt_account_id"));
        if (!identity.planType)
            identity.planType = stringMember(auth, QStringLiteral("chatgpt_plan_type"));
    }
    return identity;
}

} // namespace ProviderCodex
