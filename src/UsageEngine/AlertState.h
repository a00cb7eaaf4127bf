#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/Timestamp.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace Persistence {
class JSONFileStore;
}

namespace UsageEngine {

// The alert rules' memory from one snapshot to the next, kept in
// "alert-state.json".
struct AlertState {
    // What was seen of one metric of one account.
    struct Entry {
        // The percent used at the last evaluation, as reported.
        double usedPercent = 0;
        // The window's reset time at the last evaluation.
        std::optional<UsageCore::Timestamp> resetsAt;
        // Thresholds notified (or passed silently) in the current window,
        // ascending and free of duplicates.
        QList<double> fired;

        // "usedPercent", "fired", and "resetsAt" only when there is one.
        // Throws EncodingError for a reset time that cannot be written.
        QJsonObject toJson() const;
        // Strict; throws DecodingError.
        static Entry fromJson(const QJsonValue &value);

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // Keyed by key(account, metric).
    QMap<QString, Entry> entries;
    // Accounts already told to sign in again, in the order they were added.
    QStringList reauthNotified;

    // The account's raw value, "|" and the metric's raw value.
    static QString key(const UsageCore::AccountID &account, const UsageCore::MetricID &metric);
    // The account part of a key: everything before the first "|".
    static QString accountOfKey(const QString &key);

    // "entries" and "reauthNotified". Throws EncodingError.
    QJsonObject toJson() const;
    // Strict: both members required; throws DecodingError.
    static AlertState fromJson(const QJsonValue &value);

    // The state kept in the store; an empty state when there is no file. A
    // file that cannot be read or decoded is kept aside as
    // "<name>.corrupt-<stamp>" and the empty state applies. Never throws.
    static AlertState load(const Persistence::JSONFileStore &store, UsageCore::Timestamp now);

    friend bool operator==(const AlertState &, const AlertState &) = default;
};

} // namespace UsageEngine
