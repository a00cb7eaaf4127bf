#pragma once

#include "UsageCore/Timestamp.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <optional>

namespace HTTP {

// The in-memory record of recent HTTP exchanges, oldest first, at most
// `capacity` of them. Holds no bodies and no headers; URLs are described
// without query, fragment or credentials and redacted. Safe from any thread.
class NetworkLog {
public:
    struct Entry {
        UsageCore::Timestamp date = 0;
        QString method;
        QString url;
        std::optional<int> status;
        std::optional<QString> error;
        UsageCore::Duration duration = 0;
        qint64 bytes = 0;

        // "2025-03-04T05:06:07Z  GET https://host/path  200  153 ms  512 B"
        QString line() const;
        bool operator==(const Entry &) const = default;
    };

    static constexpr int defaultCapacity = 200;

    explicit NetworkLog(int capacity);
    // The process-wide log (capacity 200).
    static NetworkLog &shared();

    void record(Entry entry);
    QList<Entry> entries() const;
    // The entries' lines joined by "\n", no final line break.
    QString text() const;
    int capacity() const { return m_capacity; }

    // Scheme, host, port and path of the URL, redacted; "?" for none.
    static QString describe(const std::optional<QUrl> &url);

private:
    mutable QMutex m_lock;
    QList<Entry> m_buffer;
    const int m_capacity;
};

} // namespace HTTP
