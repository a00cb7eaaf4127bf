#pragma once
// Realistic usage history for the benchmarks: every account's limits
// sampled at a steady rate, each limit climbing through its window in
// uneven steps and falling back to nothing when the window resets, written
// in the history file's own line format.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cmath>

namespace BenchHistory {

inline const QList<QByteArray> &accounts()
{
    static const QList<QByteArray> ids = {
        "6f1c2a4e-93b5-4d7e-8a21-0c5f3e9b7d42", "0b7e4c1d-2f6a-4e83-9d15-7a3c8e2f1b60",
        "c4d9e2a7-1b58-4f36-a0e9-5d2b7c8f3a14", "9a2f6b3c-7e41-4d08-b5c2-e1f4a9d6c837",
        "e5b8d1f2-4c97-4a63-8f2e-3b6d0c9a7e51"};
    return ids;
}

struct Limit {
    QByteArray metric;
    double window; // seconds
    double pace;   // share of the window used by its end, on average
};

inline const QList<Limit> &limits()
{
    static const QList<Limit> all = {
        {"claude.session", 18000, 0.9},
        {"claude.weekly", 604800, 0.7},
        {"claude.weekly.model:opus", 604800, 0.5},
        {"claude.weekly.model:sonnet", 604800, 0.6},
        {"claude.weekly.oauth_apps", 604800, 0.2},
        {"claude.weekly.cowork", 604800, 0.3},
    };
    return all;
}

// A small, repeatable pseudo-random number in [0, 1).
inline double noise(quint64 n)
{
    n = (n ^ (n >> 31)) * 0x7fb5d329728ea185ULL;
    n = (n ^ (n >> 27)) * 0x81dadef4bc2dd44dULL;
    return double((n ^ (n >> 33)) >> 11) / double(1ULL << 53);
}

// Writes `lines` lines (or as many as the span holds) ending at `end`:
// the given accounts, every limit each, `perDay` samples a day. Returns the
// number of lines written.
inline qint64 write(const QString &path, double end, int days, int perDay, int accountCount, int limitCount)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    const double step = 86400.0 / perDay;
    const double start = end - days * 86400.0;
    const qint64 rounds = qint64(days) * perDay;
    qint64 written = 0;
    QByteArray chunk;
    chunk.reserve(1 << 20);
    for (qint64 r = 0; r < rounds; ++r) {
        const double date = start + double(r) * step + 0.25 * noise(quint64(r));
        for (int a = 0; a < accountCount; ++a) {
            for (int l = 0; l < limitCount; ++l) {
                const Limit &limit = limits()[l % limits().size()];
                const double windowStart = std::floor(date / limit.window) * limit.window;
                const double into = (date - windowStart) / limit.window;
                const quint64 seed = quint64(r) * 131 + quint64(a) * 17 + quint64(l);
                // Busy stretches and quiet ones; never above 100.
                const double used = std::min(100.0, 100.0 * limit.pace * into * (0.6 + 0.8 * noise(seed / 7))
                                                        + 3.0 * noise(seed));
                chunk += "{\"account\":\"" + accounts()[a % accounts().size()] + "\",\"date\":"
                         + QByteArray::number(date, 'f', 3) + ",\"metric\":\"" + limit.metric
                         + "\",\"resetsAt\":" + QByteArray::number(windowStart + limit.window, 'f', 0)
                         + ",\"usedPercent\":" + QByteArray::number(std::round(used * 10) / 10, 'f', 1) + "}\n";
                ++written;
            }
        }
        if (chunk.size() > (1 << 20) - 4096) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return written;
}

} // namespace BenchHistory
