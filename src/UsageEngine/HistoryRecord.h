#pragma once

#include "UsageCore/Timestamp.h"

#include <QtGlobal>

#include <optional>

namespace UsageEngine {

class TextPool;
struct UsageSample;

// A usage sample as the history keeps it in memory: the account and the
// metric are numbers of texts interned by the history, the figures are kept
// exactly (so a rewrite gives back the same bytes). 32 bytes.
struct HistoryRecord {
    UsageCore::Timestamp date = 0;
    double usedPercent = 0;
    // Meaningful only when hasReset is set.
    UsageCore::Timestamp resetsAt = 0;
    quint32 account = 0;
    quint32 metric : 31 = 0;
    quint32 hasReset : 1 = 0;

    // Interned metric numbers must stay below this.
    static constexpr quint32 metricLimit = 1u << 31;

    std::optional<UsageCore::Timestamp> reset() const
    {
        return hasReset ? std::optional<UsageCore::Timestamp>(resetsAt) : std::nullopt;
    }
    void setReset(std::optional<UsageCore::Timestamp> value)
    {
        hasReset = value.has_value();
        resetsAt = value.value_or(0);
    }
    // Account and metric in one number: equal for the samples of one series.
    quint64 series() const { return (quint64(account) << 32) | metric; }
    // The sample it stands for, its texts taken from the pools that
    // interned them.
    UsageSample toSample(const TextPool &accounts, const TextPool &metrics) const;
};

static_assert(sizeof(HistoryRecord) == 32);

} // namespace UsageEngine

Q_DECLARE_TYPEINFO(UsageEngine::HistoryRecord, Q_PRIMITIVE_TYPE);
