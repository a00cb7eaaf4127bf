#pragma once

#include "UsageCore/MetricRef.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

namespace ClaudeCodeIntegration {

// What the Claude Code status line shows.
struct StatuslineOptions {
    // The limits shown, in this order; none means "follow the menu bar".
    std::optional<QList<UsageCore::MetricRef>> refs;
    // Each limit is followed by the time left until it resets.
    bool showsResetTime = false;
    // Percentages are coloured by level.
    bool usesColor = true;
    // The script puts the model name in front.
    bool showsModel = false;
    // The script puts the effort level in front.
    bool showsEffort = false;

    // All keys; "refs" only when present.
    QJsonObject toJson() const;
    // Lenient, key by key: a missing, null or unreadable key keeps its
    // default; a value that is not an object gives the defaults. Never
    // throws. `lossy` (when given) is set to true when a present value could
    // not be read and was replaced by a default.
    static StatuslineOptions fromJson(const QJsonValue &value, bool *lossy = nullptr);

    friend bool operator==(const StatuslineOptions &, const StatuslineOptions &) = default;
};

} // namespace ClaudeCodeIntegration
