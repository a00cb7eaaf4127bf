#pragma once

#include "UsageCore/Decimal.h"
#include "UsageCore/Timestamp.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Small text and number readers shared by the providers' answer parsers,
// the account records and the views.
namespace UsageEngine::ProviderText {

// The body as a JSON object; none when it is not valid JSON or its top level
// is not an object.
std::optional<QJsonObject> parseObject(const QByteArray &body);

// The value when it is an array whose elements are all objects (an empty
// array too); none otherwise.
std::optional<QJsonArray> arrayOfObjects(const QJsonValue &value);

// Removes spaces and tabs (Unicode space separators and U+0009, not line
// breaks) from both ends.
QString trimSpacesAndTabs(QStringView text);

// The first letter of each word upper-case and every other letter lower-case;
// words are separated by white space.
QString capitalized(QStringView text);

// A JSON number, or a text whose trimmed whole content reads as a number in
// the C locale (strtod rules). Booleans, null, objects and arrays give none,
// and so does a value that is not finite.
std::optional<double> finiteNumber(const QJsonValue &value);

// The decimal number at the start of `text` (point as separator, optional
// sign, fraction and exponent); whatever follows is ignored. None when the
// text does not begin with a number or the number is out of range.
std::optional<UsageCore::Decimal> leadingDecimal(QStringView text);

// The first moment past the year 9999 (10000-01-01T00:00:00Z): reset times
// at or after it are not kept.
inline constexpr UsageCore::Timestamp endOfYear9999 = 253402300800.0;

// The whole-number part (toward zero) of a finite value within the signed
// 64-bit range, in decimal; "-" otherwise.
QString truncatedText(std::optional<double> value);

// The strings in ascending order of their Unicode code points.
QStringList sortedByCodePoint(QStringList items);

// `text` in double quotes: backslash before '"' and '\', "\n", "\t", "\r",
// other control characters as "\u{XX}".
QString quoted(QStringView text);
// "[" + quoted items joined by ", " + "]".
QString quotedList(const QStringList &items);

} // namespace UsageEngine::ProviderText
