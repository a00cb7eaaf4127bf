#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// Our JSON writer. Keys are sorted by UTF-16 code unit at every level,
// strings escape "/" as "\/" and control characters as \u00xx, integral
// doubles below 2^53 are written as integers and other numbers as their
// shortest round-trip text. Every writer throws EncodingError for a number
// that is not finite.
namespace UsageCore::Json {

// Two-space indentation, one member or element per line, "key" : value,
// nothing after the last bracket.
QByteArray pretty(const QJsonValue &value);

// The same without any white space.
QByteArray compact(const QJsonValue &value);

// The pretty form with "/" left unescaped and one final line feed.
QByteArray prettyUnescapedSlashes(const QJsonValue &value);

// The text the writer uses for a number; throws EncodingError when not finite.
QString numberText(double value);

} // namespace UsageCore::Json
