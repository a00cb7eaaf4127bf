#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/ClockStyle.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/Timestamp.h"

#include <QString>

namespace UsageEngine {
struct AlertEvent;
class UsageStore;
} // namespace UsageEngine

namespace AppUI {

// The text of one notification. The id decides what a click does and makes
// a newer notification replace a shown one with the same id.
struct AlertMessage {
    QString title;
    QString body;
    QString id;

    // The message of one alert event, naming the account and the metric as
    // the rest of the interface does. `clockStyle` writes the reset time;
    // `now` is where the countdown starts. GUI thread (reads the store).
    static AlertMessage make(const UsageEngine::AlertEvent &event, const UsageEngine::UsageStore &store,
                             UsageCore::ClockStyle clockStyle, UsageCore::Timestamp now);

    // "threshold|<account>|<metric>", "reset|<account>|<metric>",
    // "reauth|<account>": the raw identifiers, nothing escaped.
    static QString thresholdId(const UsageCore::AccountID &account, const UsageCore::MetricID &metric);
    static QString resetId(const UsageCore::AccountID &account, const UsageCore::MetricID &metric);
    static QString reauthId(const UsageCore::AccountID &account);

    // Provider name, " · ", the account's display name; empty for an
    // account not in the store.
    static QString accountName(const UsageEngine::UsageStore &store, const UsageCore::AccountID &account);
    // The metric's title, with the display name of its reading in the
    // account's latest snapshot when there is one.
    static QString metricTitle(const UsageEngine::UsageStore &store, const UsageCore::AccountID &account,
                               const UsageCore::MetricID &metric);

    friend bool operator==(const AlertMessage &, const AlertMessage &) = default;
};

} // namespace AppUI
