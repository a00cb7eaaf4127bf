#pragma once

#include "ClaudeCodeIntegration/StatuslineStatus.h"
#include "UsageCore/ErrorText.h"

// Helpers shared by the settings model's source files.
namespace AppUI::SettingsModelSupport {

// The text kept for a failure: our own errors give their description,
// others their what().
using UsageCore::errorText;

// The status line is ours in that folder (current or not).
bool statuslineInUse(const ClaudeCodeIntegration::StatuslineStatus &status);

} // namespace AppUI::SettingsModelSupport
