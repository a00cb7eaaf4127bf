/*
 * Builds the provider-specific objects that fetch usage and renew tokens, all from one HTTP
 * client, deployment and clock handed in by the caller. Neither function keeps state, so each call
 * makes a fresh set.
 */
#include "root/UsageSources.h"

#include "Auth/OAuthClient.h"
#include "ProviderClaude/ClaudeAuth.h"
#include "ProviderClaude/ClaudeProfile.h"
#include "ProviderClaude/ClaudeUsageSource.h"
#include "ProviderCodex/CodexAuth.h"
#include "ProviderCodex/CodexUsageSource.h"

namespace App::UsageSources {

UsageEngine::RefreshEngine::SourceList make(HTTP::HTTPClient *http, const UsageEngine::Deployment &deployment,
                                           double claudePlanMaxAge, const Now &now)
{
    UsageEngine::RefreshEngine::SourceList sources;
    sources.append(std::make_shared<ProviderCodex::CodexUsageSource>(
        http, ProviderCodex::CodexUsageSource::defaultURL(deployment), now, deployment.openAIAPIHost));
    // Claude's source takes a second URL, for the profile, besides the usage one; the plan's age
    // limit goes to this source alone.
    sources.append(std::make_shared<ProviderClaude::ClaudeUsageSource>(
        http, ProviderClaude::ClaudeUsageSource::defaultURL(deployment),
        ProviderClaude::ClaudeProfile::defaultURL(deployment), claudePlanMaxAge, now));
    return sources;
}

// The result is keyed by provider, while make() returns a plain list: a provider added there gets
// no refresher until it is inserted here too.
Auth::CredentialBroker::Refreshers refreshers(HTTP::HTTPClient *http, const UsageEngine::Deployment &deployment,
                                             const Now &now)
{
    Auth::CredentialBroker::Refreshers result;
    result.insert(UsageCore::ProviderID::codex,
                  std::make_shared<Auth::OAuthClient>(
                      ProviderCodex::CodexAuth::config(ProviderCodex::CodexAuth::minimalScopes(), deployment), http, now));
    result.insert(UsageCore::ProviderID::claude,
                  std::make_shared<Auth::OAuthClient>(
                      ProviderClaude::ClaudeAuth::config(ProviderClaude::ClaudeAuth::scopes(), deployment), http, now));
    return result;
}

} // namespace App::UsageSources
