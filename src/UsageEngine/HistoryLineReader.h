#pragma once

#include "UsageEngine/HistoryRecord.h"
#include "UsageEngine/TextPool.h"
#include "UsageEngine/UsageSample.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace UsageEngine {

// Decodes history lines one at a time. Lines in the exact form the store
// writes are read by a fast scanner that allocates nothing per line; anything
// else (other key order, white space, escapes, non-ASCII text, unusual
// numbers, extra members) goes through the full JSON decoder, so both accept
// and refuse the same lines and give the same values.
//
// Account and metric texts are interned in two pools: the reader's own, or
// pools it is given (the history's, so records stay valid after reading).
class HistoryLineReader {
public:
    struct Result {
        UsageSample sample;
        // Small numbers naming the account and the metric text; equal
        // numbers mean equal texts (for this reader).
        int accountIndex = 0;
        int metricIndex = 0;
    };

    HistoryLineReader();
    HistoryLineReader(TextPool &accounts, TextPool &metrics);
    HistoryLineReader(const HistoryLineReader &) = delete;
    HistoryLineReader &operator=(const HistoryLineReader &) = delete;

    // A line without its line feed. None when it is not a valid sample.
    std::optional<HistoryRecord> read(QByteArrayView line);
    // The same as a sample.
    std::optional<Result> decode(QByteArrayView line);
    // Reads the line that starts at `begin` when it is in the exact form
    // the store writes and its line feed comes before `end`, without first
    // looking for the line feed; `lineFeed` is then set to it. None (and
    // `lineFeed` untouched) otherwise: the caller finds the line's end and
    // gives the line to read(), which decides it as it would any line. Not
    // counted as a fallback either way.
    std::optional<HistoryRecord> readAt(const char *begin, const char *end, const char *&lineFeed);
    // The sample a record stands for.
    UsageSample sample(const HistoryRecord &record) const;

    // How many lines took the full decoder (whether or not they decoded).
    qsizetype fallbackCount() const { return m_fallbacks; }

private:
    // Texts met lately, by a fingerprint of their bytes, in front of the
    // pools: the lines of a few series take turns.
    struct CacheSlot {
        QByteArray key;
        quint32 index = 0;
        bool used = false;
    };
    static constexpr int cacheBits = 6;
    using InternCache = std::array<CacheSlot, size_t(1) << cacheBits>;

    // Which series followed a series last time (by the slots of its texts).
    struct Guess {
        quint64 after = ~quint64(0);
        const CacheSlot *account = nullptr;
        const CacheSlot *metric = nullptr;
    };
    static constexpr int guessBits = 8;
    static size_t guessIndex(quint64 series)
    {
        return size_t((series * 0x9E3779B97F4A7C15ULL) >> (64 - guessBits));
    }

    // The slot that now holds the text (interned if new).
    const CacheSlot &internCached(TextPool &pool, InternCache &cache, QByteArrayView text);
    // What follows the closing brace of a line: the end of the bytes, or a
    // line feed before it.
    enum class Ending { atEnd, lineFeed };
    // Scans one line in the store's exact form from `begin`; returns where
    // its closing brace ends, or null. Texts are interned only for a line
    // taken.
    const char *scan(const char *begin, const char *end, HistoryRecord &record, Ending ending);
    std::optional<HistoryRecord> fast(QByteArrayView line);
    std::optional<HistoryRecord> full(QByteArrayView line);

    std::unique_ptr<TextPool> m_ownAccounts;
    std::unique_ptr<TextPool> m_ownMetrics;
    TextPool *m_accounts;
    TextPool *m_metrics;
    InternCache m_accountCache;
    InternCache m_metricCache;
    std::array<Guess, size_t(1) << guessBits> m_guesses;
    quint64 m_previousSeries = ~quint64(0);
    qsizetype m_fallbacks = 0;
};

} // namespace UsageEngine
