#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace UsageCore {

// The identity of one account: the lower-case text of a UUID for accounts
// made by the app, though any text is accepted.
struct AccountID {
    QString rawValue;

    AccountID() = default;
    explicit AccountID(QString raw) : rawValue(std::move(raw)) {}
    // The UUID's standard text form, lower case, without braces.
    explicit AccountID(const QUuid &uuid);

    // A fresh random identifier.
    static AccountID generate();

    const QString &description() const { return rawValue; }

    QJsonValue toJson() const { return QJsonValue(rawValue); }
    // Any string; throws DecodingError for other JSON kinds.
    static AccountID fromJson(const QJsonValue &value);

    friend bool operator==(const AccountID &, const AccountID &) = default;
    friend bool operator<(const AccountID &a, const AccountID &b) { return a.rawValue < b.rawValue; }
};

inline size_t qHash(const AccountID &id, size_t seed = 0) noexcept
{
    return ::qHash(id.rawValue, seed);
}

} // namespace UsageCore
