#pragma once

#include "UsageCore/Error.h"

#include <QString>

namespace Auth {

// A token store failure. keychain: the keyring refused or could not be
// reached (QtKeychain's error number and text), or did not answer in time
// (isTimeout(): it may be asking the user for a password, or to create a
// wallet); corrupt: the item holds no token set.
class TokenStoreError : public UsageCore::Error {
public:
    enum class Kind { keychain, corrupt };

    static TokenStoreError keychain(int status, QString message)
    {
        return TokenStoreError(Kind::keychain, status, std::move(message));
    }
    static TokenStoreError corrupt() { return TokenStoreError(Kind::corrupt, 0, {}); }
    // "Keyring: The keyring did not answer in time. (7)"
    static TokenStoreError timedOut();

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    const QString &message() const { return m_message; }
    bool isTimeout() const { return m_timeout; }

    // "Keyring: <message or “error”> (<status>)" or
    // "Stored credentials could not be read."
    QString description() const override;

    bool operator==(const TokenStoreError &other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status && m_message == other.m_message
               && m_timeout == other.m_timeout;
    }

private:
    TokenStoreError(Kind kind, int status, QString message)
        : m_kind(kind), m_status(status), m_message(std::move(message)) {}

    Kind m_kind;
    int m_status;
    QString m_message;
    bool m_timeout = false;
};

} // namespace Auth
