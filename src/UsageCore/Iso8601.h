#pragma once

#include "UsageCore/Timestamp.h"

#include <QString>
#include <QStringView>
#include <optional>

// ISO 8601 internet date-times, proleptic Gregorian, years 0000–9999.
namespace UsageCore::Iso8601 {

// The moment an account without a creation date carries; written "0000-12-30T00:00:00Z".
constexpr Timestamp distantPast = -62135769600.0;

// "2025-03-01T14:05:00Z": UTC, whole seconds (fraction floored). None when
// the time is not finite or falls outside the years 0000–9999.
std::optional<QString> format(Timestamp t);

// The strict document form: "YYYY-MM-DDTHH:MM:SS" then "Z" or "±HH:MM".
std::optional<Timestamp> parse(QStringView text);

// The form servers answer with: as parse(), plus an optional fraction of a
// second after the seconds (".250"), kept to milliseconds.
std::optional<Timestamp> parseProvider(QStringView text);

// "20250301T140500Z": the compact UTC stamp used in file names. None as format().
std::optional<QString> compactStamp(Timestamp t);

} // namespace UsageCore::Iso8601
