/*
 * Defines the logging categories that the header declares, each letting info messages and above
 * through by default.
 */
#include "UsageCore/Log.h"

namespace UsageCore {

// The quoted name is what logging rules match, so renaming one silently detaches rules written for
// it. A new category needs a line both here and in the header.
Q_LOGGING_CATEGORY(lcApp, "com.brackenfold.tallybird.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAuth, "com.brackenfold.tallybird.auth", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRefresh, "com.brackenfold.tallybird.refresh", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHistory, "com.brackenfold.tallybird.history", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStatus, "com.brackenfold.tallybird.status", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCodex, "com.brackenfold.tallybird.codex", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClaude, "com.brackenfold.tallybird.claude", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAlerts, "com.brackenfold.tallybird.alerts", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSettings, "com.brackenfold.tallybird.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShortcuts, "com.brackenfold.tallybird.shortcuts", QtInfoMsg)

} // namespace UsageCore
