#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/Decimal.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/SourceID.h"
#include "UsageCore/Timestamp.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageCore/UsageWindow.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <optional>

// Reads the Claude usage endpoint's answer into a snapshot, and describes an
// answer's shape for the log. The answer's newer "limits" list wins over the
// older fixed keys ("five_hour", "seven_day", "seven_day_<model>"). Lenient:
// only a body that is not a JSON object is an error; every member that
// cannot be read is skipped.
namespace ProviderClaude::ClaudeUsageParser {

// "claude.oauthUsage"
UsageCore::SourceID source();
// Suffixes of "seven_day_" keys that name no model: "oauth_apps", "cowork",
// "omelette", "overage_included".
const QSet<QString> &nonModelWeeklyKeys();

// Throws ClaudeParseError::notJSONObject and nothing else. The snapshot has
// provider claude and no plan.
UsageCore::UsageSnapshot parse(const QByteArray &body, const UsageCore::AccountID &account,
                               UsageCore::Timestamp now, const UsageCore::SourceID &source);

// The one-line log summary: key names, kinds, groups, model and surface
// names and whole percents; never amounts, reset times or currencies.
QString shapeDescription(const QByteArray &body);

// What a limit entry stands for.
struct Classification {
    UsageCore::MetricID metric;
    std::optional<QString> displayName;
    std::optional<UsageCore::Duration> duration;
    bool operator==(const Classification &) const = default;
};
// None for an entry without a usable "kind", and for "weekly_scoped" without
// a model or surface name.
std::optional<Classification> classify(const QJsonObject &entry);

// An older-form window object ("utilization", else "percent"; "resets_at").
std::optional<UsageCore::UsageWindow> legacyWindow(const QJsonValue &value, UsageCore::Duration duration);

// A reset time: a number of seconds, or of milliseconds above 10^12, or an
// ISO 8601 text (fraction optional). None for a value not above 0, a value
// that is not finite, or a time past the year 9999.
std::optional<UsageCore::Timestamp> date(const QJsonValue &value);

// An object's "display_name" text without surrounding spaces and tabs; none
// when missing or empty.
std::optional<QString> displayName(const QJsonValue &value);

// An amount in minor units turned into the currency's units: shifted by
// `decimalPlaces` when given, else by the currency's ISO 4217 digits.
std::optional<UsageCore::Decimal> minorUnits(const QJsonValue &value, const QString &currency,
                                             std::optional<int> decimalPlaces);

// The currency's minor-unit digits (2 for USD, 0 for JPY; 2 when unknown).
int currencyDigits(const QString &currency);

} // namespace ProviderClaude::ClaudeUsageParser
