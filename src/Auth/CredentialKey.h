#pragma once

#include "UsageCore/AccountID.h"

#include <QHashFunctions>
#include <QString>

namespace Auth {

// Names the keyring item of one kind of credential of one account.
struct CredentialKey {
    UsageCore::AccountID account;
    QString kind;

    // The kind of every key in use: OAuth token sets.
    static QString oauth() { return QStringLiteral("oauth"); }
    static CredentialKey oauthKey(const UsageCore::AccountID &account) { return {account, oauth()}; }

    // "<account>.<kind>", the item's key in the keyring.
    QString description() const { return account.rawValue + QLatin1Char('.') + kind; }

    friend bool operator==(const CredentialKey &, const CredentialKey &) = default;
};

inline size_t qHash(const CredentialKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.account.rawValue, key.kind);
}

} // namespace Auth
