#pragma once

#include "Auth/CredentialBroker.h"
#include "UsageEngine/Deployment.h"
#include "UsageEngine/RefreshEngine.h"

#include <functional>

namespace HTTP {
class HTTPClient;
}

namespace App::UsageSources {

using Now = std::function<UsageCore::Timestamp()>;

// The refresh engine's usage sources, Codex first, then Claude (its plan
// reused for `claudePlanMaxAge` seconds).
UsageEngine::RefreshEngine::SourceList make(HTTP::HTTPClient *http, const UsageEngine::Deployment &deployment,
                                           double claudePlanMaxAge, const Now &now);

// The broker's token refreshers: an OAuth client each for Codex (the
// minimal scopes) and Claude. The Claude API provider has none.
Auth::CredentialBroker::Refreshers refreshers(HTTP::HTTPClient *http, const UsageEngine::Deployment &deployment,
                                             const Now &now);

} // namespace App::UsageSources
