#include "UsageCore/JsonRead.h"

#include "UsageCore/Iso8601.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace UsageCore::JsonRead {

namespace {

QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

[[noreturn]] void wrongKind(const QJsonValue &value, const char *expected)
{
    throw DecodingError(QStringLiteral("Expected %1 but found %2.").arg(QLatin1String(expected), kindName(value)));
}

// Rethrows a value error with the key it belongs to.
template <class F>
auto atKey(QStringView key, F read) -> decltype(read())
{
    try {
        return read();
    } catch (const DecodingError &error) {
        throw DecodingError(QStringLiteral("“%1”: %2").arg(key.toString(), error.message()));
    }
}

QJsonValue required(const QJsonObject &object, QStringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw DecodingError(QStringLiteral("The key “%1” is missing.").arg(key.toString()));
    return it.value();
}

// None when missing or null.
std::optional<QJsonValue> present(const QJsonObject &object, QStringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it.value().isNull())
        return std::nullopt;
    return it.value();
}

template <class T, class Read>
std::optional<T> optionalRead(const QJsonObject &object, QStringView key, Read read)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    return atKey(key, [&] { return read(*value); });
}

template <class Read>
auto requiredRead(const QJsonObject &object, QStringView key, Read read)
{
    const QJsonValue value = required(object, key);
    return atKey(key, [&] { return read(value); });
}

} // namespace

QJsonValue parseValue(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(QStringLiteral("The data isn't valid JSON (%1 at offset %2).")
                                .arg(error.errorString())
                                .arg(error.offset));
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    throw DecodingError(QStringLiteral("The data isn't a JSON object or array."));
}

QJsonObject parseObject(const QByteArray &bytes)
{
    return object(parseValue(bytes));
}

QJsonObject object(const QJsonValue &value)
{
    if (!value.isObject())
        wrongKind(value, "an object");
    return value.toObject();
}

QJsonArray array(const QJsonValue &value)
{
    if (!value.isArray())
        wrongKind(value, "an array");
    return value.toArray();
}

QString string(const QJsonValue &value)
{
    if (!value.isString())
        wrongKind(value, "a string");
    return value.toString();
}

double number(const QJsonValue &value)
{
    if (!value.isDouble())
        wrongKind(value, "a number");
    return value.toDouble();
}

qint64 integer(const QJsonValue &value)
{
    if (!value.isDouble())
        wrongKind(value, "an integer");
    const double d = value.toDouble();
    // 2^63 is exactly representable; the valid range is [-2^63, 2^63).
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(d) || d != std::trunc(d) || d < -limit || d >= limit)
        throw DecodingError(QStringLiteral("Expected an integer but found %1.").arg(d));
    return static_cast<qint64>(d);
}

bool boolean(const QJsonValue &value)
{
    if (!value.isBool())
        wrongKind(value, "a boolean");
    return value.toBool();
}

Timestamp isoDate(const QJsonValue &value)
{
    const QString text = string(value);
    const auto t = Iso8601::parse(text);
    if (!t)
        throw DecodingError(QStringLiteral("Expected an ISO 8601 date but found “%1”.").arg(text));
    return *t;
}

QString string(const QJsonObject &o, QStringView key)
{
    return requiredRead(o, key, [](const QJsonValue &v) { return string(v); });
}

std::optional<QString> optionalString(const QJsonObject &o, QStringView key)
{
    return optionalRead<QString>(o, key, [](const QJsonValue &v) { return string(v); });
}

double number(const QJsonObject &o, QStringView key)
{
    return requiredRead(o, key, [](const QJsonValue &v) { return number(v); });
}

std::optional<double> optionalNumber(const QJsonObject &o, QStringView key)
{
    return optionalRead<double>(o, key, [](const QJsonValue &v) { return number(v); });
}

qint64 integer(const QJsonObject &o, QStringView key)
{
    return requiredRead(o, key, [](const QJsonValue &v) { return integer(v); });
}

std::optional<qint64> optionalInteger(const QJsonObject &o, QStringView key)
{
    return optionalRead<qint64>(o, key, [](const QJsonValue &v) { return integer(v); });
}

bool boolean(const QJsonObject &o, QStringView key)
{
    return requiredRead(o, key, [](const QJsonValue &v) { return boolean(v); });
}

std::optional<bool> optionalBool(const QJsonObject &o, QStringView key)
{
    return optionalRead<bool>(o, key, [](const QJsonValue &v) { return boolean(v); });
}

QJsonArray array(const QJsonObject &o, QStringView key)
{
    return requiredRead(o, key, [](const QJsonValue &v) { return array(v); });
}

std::optional<QJsonArray> optionalArray(const QJsonObject &o, QStringView key)
{
    return optionalRead<QJsonArray>(o, key, [](const QJsonValue &v) { return array(v); });
}

QJsonObject objectAt(const QJsonObject &o, QStringView key)
{
    return requiredRead(o, key, [](const QJsonValue &v) { return object(v); });
}

std::optional<QJsonObject> optionalObject(const QJsonObject &o, QStringView key)
{
    return optionalRead<QJsonObject>(o, key, [](const QJsonValue &v) { return object(v); });
}

Timestamp isoDate(const QJsonObject &o, QStringView key)
{
    return requiredRead(o, key, [](const QJsonValue &v) { return isoDate(v); });
}

std::optional<Timestamp> optionalIsoDate(const QJsonObject &o, QStringView key)
{
    return optionalRead<Timestamp>(o, key, [](const QJsonValue &v) { return isoDate(v); });
}

} // namespace UsageCore::JsonRead
