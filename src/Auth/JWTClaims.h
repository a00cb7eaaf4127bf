#pragma once

#include "UsageCore/Timestamp.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <optional>

namespace Auth {

// The claims of a JSON web token, read without checking its signature. Only
// read claims of tokens that a token endpoint just answered with.
// Values are kept as text, number (booleans become 1 or 0), object or array;
// nulls are dropped from objects and arrays.
class JWTClaims {
public:
    // None when the token is not three dot-separated parts whose middle one
    // is Base64URL of a JSON object.
    static std::optional<JWTClaims> fromToken(QStringView token);

    const QJsonObject &raw() const { return m_raw; }
    std::optional<QJsonValue> operator[](const QString &name) const;
    std::optional<QString> string(const QString &name) const;
    std::optional<QJsonObject> object(const QString &name) const;
    std::optional<QString> email() const;
    // The numeric "exp" claim as a time.
    std::optional<UsageCore::Timestamp> expiresAt() const;

    bool operator==(const JWTClaims &) const = default;

private:
    explicit JWTClaims(QJsonObject raw) : m_raw(std::move(raw)) {}
    QJsonObject m_raw;
};

} // namespace Auth
