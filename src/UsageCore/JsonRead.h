#pragma once

#include "UsageCore/DecodingError.h"
#include "UsageCore/Timestamp.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <optional>

// Strict typed JSON readers. Each throws DecodingError when the value is
// missing (required readers) or of the wrong kind: a bool is not a number,
// a number is not a string, an integer needs an integral number in range
// (1.0 passes; 1.5 and "1" fail). For the optional readers a missing key or
// null reads as none; a present value of the wrong kind still throws.
namespace UsageCore::JsonRead {

// The bytes as one JSON object (a top-level array or scalar is an error).
QJsonObject parseObject(const QByteArray &bytes);
// The bytes as a JSON object or array (for documents stored as a list).
QJsonValue parseValue(const QByteArray &bytes);

// Single values (array elements, a document's "data").
QJsonObject object(const QJsonValue &value);
QJsonArray array(const QJsonValue &value);
QString string(const QJsonValue &value);
double number(const QJsonValue &value);
qint64 integer(const QJsonValue &value);
bool boolean(const QJsonValue &value);
Timestamp isoDate(const QJsonValue &value);

// Members of an object.
QString string(const QJsonObject &object, QStringView key);
std::optional<QString> optionalString(const QJsonObject &object, QStringView key);
double number(const QJsonObject &object, QStringView key);
std::optional<double> optionalNumber(const QJsonObject &object, QStringView key);
qint64 integer(const QJsonObject &object, QStringView key);
std::optional<qint64> optionalInteger(const QJsonObject &object, QStringView key);
bool boolean(const QJsonObject &object, QStringView key);
std::optional<bool> optionalBool(const QJsonObject &object, QStringView key);
QJsonArray array(const QJsonObject &object, QStringView key);
std::optional<QJsonArray> optionalArray(const QJsonObject &object, QStringView key);
QJsonObject objectAt(const QJsonObject &object, QStringView key);
std::optional<QJsonObject> optionalObject(const QJsonObject &object, QStringView key);
// A date in the strict document form of Iso8601::parse.
Timestamp isoDate(const QJsonObject &object, QStringView key);
std::optional<Timestamp> optionalIsoDate(const QJsonObject &object, QStringView key);

} // namespace UsageCore::JsonRead
