/*
 * Puts the fixed OAuth values and the two endpoints that depend on the deployment into one client
 * configuration. config() calls the small functions before it, so sign-in and refresh use the same
 * client id and hosts. The beta header is kept apart from it, for other requests.
 */
#include "ProviderClaude/ClaudeAuth.h"

namespace ProviderClaude::ClaudeAuth {

QString clientID()
{
    return QStringLiteral("3f7a9b12-4c6d-4e8f-a1b3-c5d7e9f0a2b4");
}

QUrl authorizeURL(const UsageEngine::Deployment &deployment)
{
    return UsageEngine::Deployment::resolve(deployment.claudeWeb, u"cai/oauth/authorize");
}

QUrl tokenURL(const UsageEngine::Deployment &deployment)
{
    return UsageEngine::Deployment::resolve(deployment.claudePlatform, u"v1/oauth/token");
}

std::pair<QByteArray, QByteArray> betaHeader()
{
    return {QByteArrayLiteral("anthropic-beta"), QByteArrayLiteral("oauth-2025-04-20")};
}

QStringList scopes()
{
    return {QStringLiteral("user:profile"), QStringLiteral("user:inference")};
}

Auth::OAuthClientConfig config(QStringList scopes, const UsageEngine::Deployment &deployment)
{
    Auth::OAuthClientConfig c;
    c.authorizeURL = authorizeURL(deployment);
    c.tokenURL = tokenURL(deployment);
    c.clientID = clientID();
    // The caller chooses the scopes; scopes() is not applied here, so an empty list stays empty.
    c.scopes = std::move(scopes);
    c.redirectHost = QStringLiteral("localhost");
    c.redirectPath = QStringLiteral("/callback");
    c.redirectPorts = {0};
    c.extraAuthorizeParameters = {{QStringLiteral("code"), QStringLiteral("true")}};
    c.codeExchangeEncoding = Auth::OAuthClientConfig::Encoding::json;
    c.refreshEncoding = Auth::OAuthClientConfig::Encoding::json;
    // Token requests get no extra headers from here: betaHeader() is not among them.
    c.tokenHeaders = {};
    c.refreshIncludesScope = true;
    return c;
}

} // namespace ProviderClaude::ClaudeAuth
