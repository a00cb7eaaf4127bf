#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/Decimal.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/SourceID.h"
#include "UsageCore/Timestamp.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageCore/UsageWindow.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// Reads the ChatGPT usage endpoint's answer into a snapshot: the session and
// weekly windows, further named limits, the credit balance and the plan; and
// describes an answer's shape for the log. Lenient: only a body that is not
// a JSON object is an error.
namespace ProviderCodex::CodexUsageParser {

// "codex.whamUsage"
UsageCore::SourceID source();

// A window of a rate-limit object before it is named.
struct RawWindow {
    UsageCore::UsageWindow window;
    bool isPrimary = false;
    bool operator==(const RawWindow &) const = default;
};

// Throws CodexParseError::notJSONObject and nothing else.
UsageCore::UsageSnapshot parse(const QByteArray &body, const UsageCore::AccountID &account, UsageCore::Timestamp now);

// The one-line log summary: keys, plan type, limit names and whole window
// figures; no other values.
QString shapeDescription(const QByteArray &body);

// "primary_window" then "secondary_window" of a rate-limit object.
QList<RawWindow> windows(const QJsonValue &rateLimit, UsageCore::Timestamp now);
// Names the main windows: a window of at most one day is the session, a
// longer one the weekly; windows without a length fill what is left.
QList<std::pair<UsageCore::MetricID, UsageCore::UsageWindow>> classify(const QList<RawWindow> &windows);
// A JSON number, or a text reading wholly as one (C locale); finite only.
std::optional<double> number(const QJsonValue &value);
// A number (booleans as 1 and 0), or the decimal number a text begins with.
std::optional<UsageCore::Decimal> decimal(const QJsonValue &value);
// The plan's display name: the known names, else the type with "_" as
// spaces, capitalized.
QString planDisplayName(const QString &planType);

} // namespace ProviderCodex::CodexUsageParser
