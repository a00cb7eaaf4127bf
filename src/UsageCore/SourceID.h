#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

namespace UsageCore {

// Names the usage source that produced a reading ("claude.oauthUsage", …).
struct SourceID {
    QString rawValue;

    SourceID() = default;
    explicit SourceID(QString raw) : rawValue(std::move(raw)) {}

    // "sample": the source of sample readings.
    static SourceID sample();

    const QString &description() const { return rawValue; }

    QJsonValue toJson() const { return QJsonValue(rawValue); }
    // Any string; throws DecodingError for other JSON kinds.
    static SourceID fromJson(const QJsonValue &value);

    friend bool operator==(const SourceID &, const SourceID &) = default;
    friend bool operator<(const SourceID &a, const SourceID &b) { return a.rawValue < b.rawValue; }
};

inline size_t qHash(const SourceID &id, size_t seed = 0) noexcept
{
    return ::qHash(id.rawValue, seed);
}

} // namespace UsageCore
