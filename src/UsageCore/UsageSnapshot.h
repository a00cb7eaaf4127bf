#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/PlanInfo.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/Timestamp.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

namespace UsageCore {

// The result of one successful fetch for one account.
struct UsageSnapshot {
    AccountID account;
    ProviderID provider;
    std::optional<PlanInfo> plan;
    QHash<MetricID, MetricReading> readings;
    Timestamp fetchedAt = 0;

    UsageSnapshot() = default;
    // Stores each reading under its own metric; of repeated metrics the later
    // reading wins.
    UsageSnapshot(AccountID account, ProviderID provider, std::optional<PlanInfo> plan,
                  const QList<MetricReading> &readings, Timestamp fetchedAt);

    // The reading stored under an identifier, or none.
    std::optional<MetricReading> operator[](const MetricID &metric) const;
    const MetricReading *find(const MetricID &metric) const;

    // Every reading in display order: by the rank of the metric's base
    // (session, weekly, per-model, extra, Codex session, weekly, limits,
    // credits, API credits, spend; anything else last), then by identifier.
    QList<MetricReading> orderedReadings() const;
    // The rank used by orderedReadings() (0…9, 10 for unlisted bases).
    static int displayRank(const MetricID &metric);

    // "account", "provider", optional "plan", "readings" (keyed by metric),
    // "fetchedAt".
    QJsonObject toJson() const;
    // Throws DecodingError.
    static UsageSnapshot fromJson(const QJsonValue &value);

    friend bool operator==(const UsageSnapshot &, const UsageSnapshot &) = default;
};

} // namespace UsageCore
