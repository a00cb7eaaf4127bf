#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/Timestamp.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

#include <optional>

namespace ClaudeCodeIntegration {

// The schedule of automatic starts of a Claude 5-hour window.
struct AutoStartSettings {
    bool isEnabled = false;
    // The Claude account whose configuration folder the start uses.
    std::optional<UsageCore::AccountID> account;
    // Start times in minutes after local midnight, 0…1439, in stored order.
    QList<int> times = {420};
    bool weekdaysOnly = false;
    // When the last scheduled start was handled.
    std::optional<UsageCore::Timestamp> lastRun;

    // All keys; "account" and "lastRun" only when present. Throws
    // EncodingError when lastRun cannot be written as an ISO 8601 date.
    QJsonObject toJson() const;
    // Lenient, key by key (see StatuslineOptions::fromJson). A list with one
    // bad element gives [420]; entries outside 0…1439 are dropped.
    static AutoStartSettings fromJson(const QJsonValue &value, bool *lossy = nullptr);

    friend bool operator==(const AutoStartSettings &, const AutoStartSettings &) = default;
};

} // namespace ClaudeCodeIntegration
