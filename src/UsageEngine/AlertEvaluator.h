#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/AlertEvent.h"
#include "UsageEngine/AlertSettings.h"
#include "UsageEngine/AlertState.h"

#include <QList>
#include <QSet>
#include <QString>

// Decides when the user is told about a limit: a window passing a percent
// threshold, a window starting over after a threshold was passed in it, an
// account needing a new sign-in. Pure functions: no clock, no I/O, no log.
namespace UsageEngine::AlertEvaluator {

// A fired threshold fires again only after the usage fell more than this
// many points below it.
inline constexpr double rearmMargin = 10.0;

struct Result {
    QList<AlertEvent> events;
    AlertState state;
};

// Walks the snapshot's windows in display order and updates their entries.
// A metric seen for the first time only records which thresholds it has
// reached; later readings announce the highest newly passed threshold and
// window resets. Stale readings, money readings and readings whose percent
// is not a finite number are skipped.
Result evaluate(const UsageCore::UsageSnapshot &snapshot, const AlertSettings &settings, AlertState state);

// Announces once that the account needs a new sign-in (when the settings
// ask for it) and remembers it until a good snapshot of it is evaluated.
Result reauth(const UsageCore::AccountID &account, const QString &message, const AlertSettings &settings,
              AlertState state);

// The state reduced to the given accounts.
AlertState pruned(AlertState state, const QSet<UsageCore::AccountID> &keeping);

} // namespace UsageEngine::AlertEvaluator
