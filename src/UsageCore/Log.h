#pragma once

#include <QLoggingCategory>

// Logging categories "com.brackenfold.tallybird.<area>"; debug lines are
// off unless QT_LOGGING_RULES enables them.
namespace UsageCore {

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcRefresh)
Q_DECLARE_LOGGING_CATEGORY(lcHistory)
Q_DECLARE_LOGGING_CATEGORY(lcStatus)
Q_DECLARE_LOGGING_CATEGORY(lcCodex)
Q_DECLARE_LOGGING_CATEGORY(lcClaude)
Q_DECLARE_LOGGING_CATEGORY(lcAlerts)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcShortcuts)

} // namespace UsageCore
