#pragma once

#include "UsageCore/ProviderID.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace UsageCore {

// Names one limit or amount: "provider.metric", optionally ":qualifier"
// ("claude.weekly.model:opus"). The text is never checked on construction;
// `isWellFormed()` tells whether it follows the scheme.
struct MetricID {
    QString rawValue;

    MetricID() = default;
    explicit MetricID(QString raw) : rawValue(std::move(raw)) {}

    // Fixed identifiers.
    static MetricID claudeSession();  // "claude.session"
    static MetricID claudeWeekly();   // "claude.weekly"
    static MetricID claudeExtra();    // "claude.extra"
    static MetricID codexSession();   // "codex.session"
    static MetricID codexWeekly();    // "codex.weekly"
    static MetricID codexCredits();   // "codex.credits"
    static MetricID consoleCredits(); // "console.credits"
    static MetricID consoleSpend();   // "console.spend"

    // Family bases.
    static QString claudeWeeklyModelBase(); // "claude.weekly.model"
    static QString claudeLimitBase();       // "claude.limit"
    static QString codexLimitBase();        // "codex.limit"

    // "<base>:" + slug(name).
    static MetricID claudeWeeklyModel(QStringView modelName);
    static MetricID claudeLimit(QStringView limitName);
    static MetricID codexLimit(QStringView limitName);
    static MetricID claudeOpusWeekly();   // claude.weekly.model:opus
    static MetricID claudeSonnetWeekly(); // claude.weekly.model:sonnet

    // Folds a name into a qualifier: lower-case a–z, 0–9 and "_", runs of
    // anything else become one "-", none at either end; "unknown" when empty.
    static QString slug(QStringView name);

    // Text before the first ":" (the whole text without one).
    QString base() const;
    // Text after the first ":"; none without ":" or when nothing follows it.
    std::optional<QString> qualifier() const;
    // The provider named before the first "." (exact match), or none.
    std::optional<ProviderID> provider() const;
    // Base: two or more "."-separated pieces of a–z; qualifier (when there is
    // a ":"): one or more of a–z, 0–9, "_" and "-".
    bool isWellFormed() const;

    const QString &description() const { return rawValue; }

    QJsonValue toJson() const { return QJsonValue(rawValue); }
    // Any non-empty string; an empty one throws DecodingError("Empty MetricID").
    static MetricID fromJson(const QJsonValue &value);
    // A member name of a map keyed by MetricID; empty throws DecodingError.
    static MetricID fromJsonKey(const QString &key);

    friend bool operator==(const MetricID &, const MetricID &) = default;
    friend bool operator<(const MetricID &a, const MetricID &b) { return a.rawValue < b.rawValue; }
};

inline size_t qHash(const MetricID &id, size_t seed = 0) noexcept
{
    return ::qHash(id.rawValue, seed);
}

} // namespace UsageCore
