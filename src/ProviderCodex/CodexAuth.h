#pragma once

#include "Auth/OAuthClientConfig.h"
#include "UsageEngine/Deployment.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The OAuth settings of ChatGPT/Codex sign-in and token refresh.
namespace ProviderCodex::CodexAuth {

// The root URL of the OpenAI authorization server.
QUrl issuer(const UsageEngine::Deployment &deployment = {});
// "app_Qw4tRz8NpLk2Vx6HyJd9Bs3M"
QString clientID();
// "openid", "profile", "email", "offline_access".
QStringList minimalScopes();
// minimalScopes() + "api.connectors.read", "api.connectors.invoke".
QStringList codexScopes();
// 1455, then 1457.
QList<quint16> redirectPorts();

// issuer + "oauth/authorize" and "oauth/token"; redirect to
// http://127.0.0.1:<port>/auth/callback; form-encoded code exchange, JSON
// refresh without scope.
Auth::OAuthClientConfig config(QStringList scopes, const UsageEngine::Deployment &deployment = {});

} // namespace ProviderCodex::CodexAuth
