/*
 * Turns JSON bytes and values into typed C++ values, throwing DecodingError with a readable
 * message at the first mismatch. The readers form two layers: those taking a single QJsonValue
 * check its kind and convert it, and those taking an object and a key look the member up and hand
 * its value to the first layer. Between the two, atKey puts the key in front of an error message,
 * so a failure names the member it came from. Nothing is kept between calls.
 */
#include "UsageCore/JsonRead.h"

#include "UsageCore/Iso8601.h"
#include "UsageCore/Tr.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace UsageCore::JsonRead {

namespace {

// The kinds of JSON value, as the messages below name them.
const char *const aBoolean = QT_TRANSLATE_NOOP("UsageCore", "a boolean");
const char *const aNumber = QT_TRANSLATE_NOOP("UsageCore", "a number");
// Not a JSON kind of its own: integer() names it when the value is no number at all, while a
// number with a fraction gets a different message.
const char *const anInteger = QT_TRANSLATE_NOOP("UsageCore", "an integer");
const char *const aString = QT_TRANSLATE_NOOP("UsageCore", "a string");
const char *const anArray = QT_TRANSLATE_NOOP("UsageCore", "an array");
const char *const anObject = QT_TRANSLATE_NOOP("UsageCore", "an object");

QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return Tr::tr(aBoolean);
    case QJsonValue::Double: return Tr::tr(aNumber);
    case QJsonValue::String: return Tr::tr(aString);
    case QJsonValue::Array: return Tr::tr(anArray);
    case QJsonValue::Object: return Tr::tr(anObject);
    // Undefined is how Qt marks an absent value, so the message ends in "found nothing".
    case QJsonValue::Undefined: break;
    }
    return Tr::tr("nothing");
}

// Never returns, so the readers can convert straight after their check without an else branch.
[[noreturn]] void wrongKind(const QJsonValue &value, const char *expected)
{
    throw DecodingError(Tr::tr("Expected %1 but found %2.").arg(Tr::tr(expected), kindName(value)));
}

// Rethrows a value error with the key it belongs to.
template <class F>
auto atKey(QStringView key, F read) -> decltype(read())
{
    // Only DecodingError gains the key; other exceptions pass through unchanged. A string under
    // "count" read as a number gives: “count”: Expected a number but found a string.
    try {
        return read();
    } catch (const DecodingError &error) {
        // The two-argument arg() fills both places in one pass, so a key that itself contains "%2"
        // is left as it is.
        throw DecodingError(Tr::tr("“%1”: %2").arg(key.toString(), error.message()));
    }
}

// A missing key throws here, outside atKey, because this message already names the key. A null
// counts as present and is returned; the reader that gets it then rejects it as the wrong kind.
QJsonValue required(const QJsonObject &object, QStringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw DecodingError(Tr::tr("The key “%1” is missing.").arg(key.toString()));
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

// T appears only in the return type, so callers must name it. The reader runs only for a value
// that is there and not null, which means it needs no null case of its own.
template <class T, class Read>
std::optional<T> optionalRead(const QJsonObject &object, QStringView key, Read read)
{
    const auto value = present(object, key);
    if (!value)
        return std::nullopt;
    // Capturing by reference is fine because atKey calls the lambda before it returns.
    return atKey(key, [&] { return read(*value); });
}

template <class Read>
auto requiredRead(const QJsonObject &object, QStringView key, Read read)
{
    const QJsonValue value = required(object, key);
    return atKey(key, [&] { return read(value); });
}

} // namespace

// Gives back the top-level object or array as a QJsonValue, so that callers can pass it on to
// object() or array().
QJsonValue parseValue(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Checked before the kind tests, as a failed parse yields a null document, which would
    // otherwise end in the less exact message at the bottom.
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(Tr::tr("The data isn't valid JSON (%1 at offset %2).")
                                .arg(error.errorString())
                                .arg(error.offset));
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    throw DecodingError(Tr::tr("The data isn't a JSON object or array."));
}

QJsonObject parseObject(const QByteArray &bytes)
{
    // A top-level array gets through parseValue and is turned down here with "Expected an object
    // but found an array."
    return object(parseValue(bytes));
}

QJsonObject object(const QJsonValue &value)
{
    // The check has to come before the conversion: toObject() returns an empty object for any
    // other kind, so wrong input would pass as an object without members. The same holds for the
    // readers below, whose conversions fall back to an empty or zero value.
    if (!value.isObject())
        wrongKind(value, anObject);
    return value.toObject();
}

QJsonArray array(const QJsonValue &value)
{
    if (!value.isArray())
        wrongKind(value, anArray);
    return value.toArray();
}

QString string(const QJsonValue &value)
{
    if (!value.isString())
        wrongKind(value, aString);
    return value.toString();
}

double number(const QJsonValue &value)
{
    if (!value.isDouble())
        wrongKind(value, aNumber);
    return value.toDouble();
}

qint64 integer(const QJsonValue &value)
{
    if (!value.isDouble())
        wrongKind(value, anInteger);
    const double d = value.toDouble();
    // 2^63 is exactly representable; the valid range is [-2^63, 2^63).
    constexpr double limit = 9223372036854775808.0;
    // The upper bound is exclusive because the largest qint64 is 2^63 - 1, and casting 2^63 itself
    // would be undefined; -2^63 does fit. 1.0 equals its truncation and passes, while 1.5
    // truncates to 1 and throws.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -limit || d >= limit)
        throw DecodingError(Tr::tr("Expected an integer but found %1.").arg(d));
    return static_cast<qint64>(d);
}

bool boolean(const QJsonValue &value)
{
    if (!value.isBool())
        wrongKind(value, aBoolean);
    return value.toBool();
}

// Fails in two ways: string() rejects a value that is not text, and text that Iso8601::parse does
// not accept is quoted in the error.
Timestamp isoDate(const QJsonValue &value)
{
    const QString text = string(value);
    const auto t = Iso8601::parse(text);
    if (!t)
        throw DecodingError(Tr::tr("Expected an ISO 8601 date but found “%1”.").arg(text));
    return *t;
}

QString string(const QJsonObject &o, QStringView key)
{
    // The lambda is needed because the name string is overloaded and cannot be passed by itself;
    // its QJsonValue argument selects the single-value reader. The other keyed readers use the
    // same form.
    return requiredRead(o, key, [](const QJsonValue &v) { return string(v); });
}

std::optional<QString> optionalString(const QJsonObject &o, QStringView key)
{
    // An empty string is a value and is returned as such, not as none.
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
    // Keeps an absent member apart from false, so the caller decides on a default.
    return optionalRead<bool>(o, key, [](const QJsonValue &v) { return boolean(v); });
}

QJsonArray array(const QJsonObject &o, QStringView key)
{
    // Only the outer kind is checked; the elements stay QJsonValues for the caller to read one by
    // one.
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
    // None stands only for a missing or null member; text that cannot be parsed as a date still
    // throws.
    return optionalRead<Timestamp>(o, key, [](const QJsonValue &v) { return isoDate(v); });
}

} // namespace UsageCore::JsonRead
