#pragma once

#include "UsageEngine/UsageSample.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace UsageEngine {

// Decodes history lines one at a time. Lines in the exact form the store
// writes are read by a fast scanner; anything else (other key order, white
// space, escapes, non-ASCII text, unusual numbers, extra members) goes
// through the full JSON decoder, so both accept and refuse the same lines
// and give the same values.
//
// Account and metric texts are shared between samples: every sample of a
// series points at one string, which keeps a large history small in memory.
class HistoryLineReader {
public:
    struct Result {
        UsageSample sample;
        // Small numbers naming the account and the metric text; equal
        // numbers mean equal texts (for this reader).
        int accountIndex = 0;
        int metricIndex = 0;
    };

    // A line without its line feed. None when it is not a valid sample.
    std::optional<Result> decode(QByteArrayView line);

    // How many lines took the full decoder (whether or not they decoded).
    qsizetype fallbackCount() const { return m_fallbacks; }

private:
    class Pool {
    public:
        // Plain ASCII bytes to a shared string.
        int intern(QByteArrayView ascii);
        // Any text to a shared string.
        int intern(const QString &text);
        const QString &text(int index) const { return m_texts[size_t(index)]; }

    private:
        std::vector<QString> m_texts;
        std::vector<QByteArray> m_keys; // UTF-8 of m_texts, same index
        QHash<QByteArray, int> m_index;
        int m_lastHit = -1;
    };

    std::optional<Result> fast(QByteArrayView line);
    std::optional<Result> full(QByteArrayView line);

    Pool m_accounts;
    Pool m_metrics;
    qsizetype m_fallbacks = 0;
};

} // namespace UsageEngine
