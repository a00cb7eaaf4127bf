#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/Timestamp.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace UsageEngine {

// One point of the usage history: the percent used of one limit window of
// one account at one time. One line of "history.jsonl".
struct UsageSample {
    // The fetch time of the snapshot the reading came from.
    UsageCore::Timestamp date = 0;
    UsageCore::AccountID account;
    UsageCore::MetricID metric;
    // As the provider reported it; not clamped.
    double usedPercent = 0;
    std::optional<UsageCore::Timestamp> resetsAt;

    // "account|metric": the key of per-series state.
    QString seriesKey() const;

    // {"account", "date", "metric", "resetsAt" (only when known),
    // "usedPercent"}; dates as seconds since 1970.
    QJsonObject toJson() const;
    // "date", "account", "metric" and "usedPercent" are required with the
    // right kinds; "resetsAt" may be absent or null; other members are
    // ignored. Throws DecodingError.
    static UsageSample fromJson(const QJsonValue &value);

    friend bool operator==(const UsageSample &, const UsageSample &) = default;
};

} // namespace UsageEngine

// Moving a sample in memory is a plain byte copy, which lets large lists of
// them grow without copying element by element.
Q_DECLARE_TYPEINFO(UsageEngine::UsageSample, Q_RELOCATABLE_TYPE);
