#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/Timestamp.h"

#include <QString>

#include <optional>
#include <variant>

namespace UsageEngine {

// What an alert evaluation asks the user to be told; each becomes one
// notification, in order.
struct AlertEvent {
    enum class Kind { threshold, reset, needsReauth };

    // A limit passed `threshold` percent (the highest newly passed one).
    struct Threshold {
        UsageCore::AccountID account;
        UsageCore::MetricID metric;
        double threshold = 0;
        double usedPercent = 0;
        std::optional<UsageCore::Timestamp> resetsAt;
        friend bool operator==(const Threshold &, const Threshold &) = default;
    };
    // A limit window reset after at least one of its thresholds was passed.
    struct Reset {
        UsageCore::AccountID account;
        UsageCore::MetricID metric;
        friend bool operator==(const Reset &, const Reset &) = default;
    };
    // An account needs a new sign-in; `message` is the recorded failure.
    struct NeedsReauth {
        UsageCore::AccountID account;
        QString message;
        friend bool operator==(const NeedsReauth &, const NeedsReauth &) = default;
    };

    std::variant<Threshold, Reset, NeedsReauth> value;

    static AlertEvent threshold(UsageCore::AccountID account, UsageCore::MetricID metric, double threshold,
                                double usedPercent, std::optional<UsageCore::Timestamp> resetsAt);
    static AlertEvent reset(UsageCore::AccountID account, UsageCore::MetricID metric);
    static AlertEvent needsReauth(UsageCore::AccountID account, QString message);

    Kind kind() const { return Kind(value.index()); }
    const UsageCore::AccountID &account() const;
    const Threshold *thresholdIf() const { return std::get_if<Threshold>(&value); }
    const Reset *resetIf() const { return std::get_if<Reset>(&value); }
    const NeedsReauth *needsReauthIf() const { return std::get_if<NeedsReauth>(&value); }

    friend bool operator==(const AlertEvent &, const AlertEvent &) = default;
};

} // namespace UsageEngine
