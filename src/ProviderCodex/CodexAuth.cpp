/*
 * Builds the OAuth client settings for ChatGPT sign-in from fixed values and the deployment's
 * authorization server. The small functions supply the parts, config() puts them together, and the
 * caller chooses which scopes to pass in.
 */
#include "ProviderCodex/CodexAuth.h"

namespace ProviderCodex::CodexAuth {

QUrl issuer(const UsageEngine::Deployment &deployment)
{
    return deployment.openAIAuth;
}

QString clientID()
{
    return QStringLiteral("app_Qw4tRz8NpLk2Vx6HyJd9Bs3M");
}

// In OpenID Connect "offline_access" is the scope that asks for a refresh token, so dropping it
// can leave a sign-in that cannot be renewed.
QStringList minimalScopes()
{
    return {QStringLiteral("openid"), QStringLiteral("profile"), QStringLiteral("email"),
            QStringLiteral("offline_access")};
}

QStringList codexScopes()
{
    return minimalScopes() + QStringList{QStringLiteral("api.connectors.read"), QStringLiteral("api.connectors.invoke")};
}

QList<quint16> redirectPorts()
{
    return {1455, 1457};
}

Auth::OAuthClientConfig config(QStringList scopes, const UsageEngine::Deployment &deployment)
{
    Auth::OAuthClientConfig c;
    c.authorizeURL = UsageEngine::Deployment::resolve(issuer(deployment), u"oauth/authorize");
    c.tokenURL = UsageEngine::Deployment::resolve(issuer(deployment), u"oauth/token");
    c.clientID = clientID();
    c.scopes = std::move(scopes);
    c.redirectHost = QStringLiteral("127.0.0.1");
    c.redirectPath = QStringLiteral("/auth/callback");
    c.redirectPorts = redirectPorts();
    c.extraAuthorizeParameters = {
        {QStringLiteral("id_token_add_organizations"), QStringLiteral("true")},
        {QStringLiteral("codex_cli_simplified_flow"), QStringLiteral("true")},
        {QStringLiteral("originator"), QStringLiteral("codex_cli_rs")},
    };
    // The two requests to the token endpoint are encoded differently, so one setting cannot serve
    // both.
    c.codeExchangeEncoding = Auth::OAuthClientConfig::Encoding::form;
    c.refreshEncoding = Auth::OAuthClientConfig::Encoding::json;
    c.tokenHeaders = {};
    c.refreshIncludesScope = false;
    return c;
}

} // namespace ProviderCodex::CodexAuth
