#pragma once

#include "Auth/OAuthClientConfig.h"
#include "UsageEngine/Deployment.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <utility>

// The OAuth settings of Claude sign-in and token refresh.
namespace ProviderClaude::ClaudeAuth {

// "3f7a9b12-4c6d-4e8f-a1b3-c5d7e9f0a2b4"
QString clientID();
// The Claude web host + "cai/oauth/authorize".
QUrl authorizeURL(const UsageEngine::Deployment &deployment = {});
// The Claude platform host + "v1/oauth/token".
QUrl tokenURL(const UsageEngine::Deployment &deployment = {});
// ("anthropic-beta", "oauth-2025-04-20"), sent on usage and profile requests.
std::pair<QByteArray, QByteArray> betaHeader();
// "user:profile", "user:inference".
QStringList scopes();

// The whole client configuration: redirect to http://localhost:<any free
// port>/callback, "code=true" on the authorization request, JSON bodies for
// the code exchange and refresh, refreshes carrying the scopes.
Auth::OAuthClientConfig config(QStringList scopes, const UsageEngine::Deployment &deployment = {});

} // namespace ProviderClaude::ClaudeAuth
