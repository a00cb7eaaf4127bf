#pragma once

#include "UsageCore/PlanInfo.h"
#include "UsageEngine/Deployment.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// The Claude profile endpoint and the plan read from its answer.
namespace ProviderClaude::ClaudeProfile {

// The Claude API host + "api/oauth/profile".
QUrl defaultURL(const UsageEngine::Deployment &deployment = {});

// The plan named by the answer's "organization": identifier
// "rate_limit_tier", else "organization_type"; display name
// "plan_display_name" when it looks like a plan name, else derived. None when
// the answer names neither.
std::optional<UsageCore::PlanInfo> plan(const QByteArray &body);

// "Max <n>x" for a tier containing "claude_max_<n>x"; else "Max", "Pro",
// "Team" or "Enterprise" for the four known organisation types; else none.
std::optional<QString> displayName(const std::optional<QString> &type, const std::optional<QString> &tier);

// The log line: keys, organisation type, tier and plan name; no tokens.
QString shapeDescription(const QByteArray &body);

} // namespace ProviderClaude::ClaudeProfile
