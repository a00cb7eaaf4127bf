#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace UsageCore {

// A subscription plan as the provider names it.
struct PlanInfo {
    QString id;
    std::optional<QString> displayName;

    // "id", optional "displayName".
    QJsonObject toJson() const;
    // Throws DecodingError.
    static PlanInfo fromJson(const QJsonValue &value);

    friend bool operator==(const PlanInfo &, const PlanInfo &) = default;
};

} // namespace UsageCore
