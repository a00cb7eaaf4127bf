#pragma once

#include "UsageCore/MetricID.h"
#include "UsageCore/MetricValue.h"
#include "UsageCore/SourceID.h"
#include "UsageCore/Timestamp.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace UsageCore {

class MetricDescriptor;

// One measured value of one metric of one account.
struct MetricReading {
    MetricID metric;
    MetricValue value;
    // A name the provider gave this limit; the label of qualified metrics.
    std::optional<QString> displayName;
    SourceID source;
    Timestamp fetchedAt = 0;
    // The last known value, not a current one.
    bool isStale = false;

    const MetricID &id() const { return metric; }
    // MetricDescriptor::describe(metric, displayName).
    MetricDescriptor descriptor() const;

    // "metric", "value", optional "displayName", "source", "fetchedAt", "isStale".
    QJsonObject toJson() const;
    // Throws DecodingError.
    static MetricReading fromJson(const QJsonValue &value);

    friend bool operator==(const MetricReading &, const MetricReading &) = default;
};

} // namespace UsageCore
