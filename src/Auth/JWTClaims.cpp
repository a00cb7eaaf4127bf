/*
 * Extracts the claims from the middle part of a token and normalises them once, on reading. The
 * accessors then look names up in the normalised object and return none when a claim is missing or
 * has another type.
 */
#include "Auth/JWTClaims.h"

#include "Auth/Base64URL.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Auth {

namespace {

// Declared ahead because convert() and convertObject() call each other to reach nested values.
QJsonValue convert(const QJsonValue &value);

QJsonObject convertObject(const QJsonObject &object)
{
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A claim that is present but null therefore reads like a missing one.
        if (it.value().isNull() || it.value().isUndefined())
            continue;
        out.insert(it.key(), convert(it.value()));
    }
    return out;
}

QJsonValue convert(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        // Returned as a double, so a true claim is seen by the accessors as the number 1.
        return value.toBool() ? 1.0 : 0.0;
    case QJsonValue::Object:
        return convertObject(value.toObject());
    case QJsonValue::Array: {
        QJsonArray out;
        for (const QJsonValue &element : value.toArray()) {
            // Dropping a null moves later elements forward: [null, "a"] becomes ["a"].
            if (element.isNull() || element.isUndefined())
                continue;
            out.append(convert(element));
        }
        return out;
    }
    default:
        return value;
    }
}

} // namespace

std::optional<JWTClaims> JWTClaims::fromToken(QStringView token)
{
    // Empty parts are kept, so a token with an empty signature, "x.y.", still has three parts. The
    // first and last are not looked at.
    const auto parts = token.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto payload = Base64URL::decode(parts[1]);
    if (!payload)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*payload, &error);
    // Valid JSON is not enough: an array as payload gives none.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return JWTClaims(convertObject(document.object()));
}

std::optional<QJsonValue> JWTClaims::operator[](const QString &name) const
{
    const auto it = m_raw.constFind(name);
    if (it == m_raw.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<QString> JWTClaims::string(const QString &name) const
{
    const auto value = (*this)[name];
    // Nothing is converted: a numeric claim gives none here, and an "exp" written as text gives
    // none in expiresAt().
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

std::optional<QJsonObject> JWTClaims::object(const QString &name) const
{
    const auto value = (*this)[name];
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

std::optional<QString> JWTClaims::email() const
{
    return string(QStringLiteral("email"));
}

std::optional<UsageCore::Timestamp> JWTClaims::expiresAt() const
{
    const auto value = (*this)[QStringLiteral("exp")];
    if (!value || !value->isDouble())
        return std::nullopt;
    return value->toDouble();
}

} // namespace Auth
