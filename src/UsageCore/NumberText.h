#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Locale-free number text for machine formats.
namespace UsageCore::NumberText {

// strtod in the C locale, strictly: optional sign ("+" too), a decimal
// number with optional exponent, or hex digits after "0x", or "inf",
// "infinity", "nan"; the whole text must be consumed, leading white space
// is refused, and so is a value out of the double's range.
std::optional<double> parseCDouble(QStringView text);

// Shortest text that reads back as the same double ("0.1", "1e+16").
QString shortest(double value);

// printf "%g" without locale: six significant digits (33.333333 → "33.3333").
QString general6(double value);

// A decimal number at the start of the text with a point as separator
// (optional sign and exponent); whatever follows is ignored. None when the
// text does not begin with a number.
std::optional<double> parseLeadingNumber(QStringView text);

} // namespace UsageCore::NumberText
