#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/MetricID.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>

namespace UsageCore {

// One metric of one account.
struct MetricRef {
    AccountID account;
    MetricID metric;

    // {"account": "...", "metric": "..."}
    QJsonObject toJson() const;
    // Both members required; an empty "metric" fails. Throws DecodingError.
    static MetricRef fromJson(const QJsonValue &value);

    friend bool operator==(const MetricRef &, const MetricRef &) = default;
    friend bool operator<(const MetricRef &a, const MetricRef &b)
    {
        if (!(a.account == b.account))
            return a.account < b.account;
        return a.metric < b.metric;
    }
};

inline size_t qHash(const MetricRef &ref, size_t seed = 0) noexcept
{
    return qHashMulti(seed, ref.account.rawValue, ref.metric.rawValue);
}

} // namespace UsageCore
