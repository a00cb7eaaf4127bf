/*
 * Builds the time-out error and words both kinds of failure for display; the stored message and
 * status appear only in the keyring kind.
 */
#include "Auth/TokenStoreError.h"

#include "Auth/Tr.h"

#include <QCoreApplication>

namespace Auth {

TokenStoreError TokenStoreError::timedOut()
{
    // QtKeychain's OtherError: what the keyring's own failures count as.
    TokenStoreError error(Kind::keychain, 7, Tr::tr("The keyring did not answer in time."));
    // Set afterwards, as the constructor takes no such flag.
    error.m_timeout = true;
    return error;
}

QString TokenStoreError::description() const
{
    switch (m_kind) {
    case Kind::keychain: {
        const QString message = m_message.isEmpty() ? Tr::tr("error") : m_message;
        // Both values go in with one arg call, so a "%2" inside the keyring's message stays as it
        // is.
        return Tr::tr("Keyring: %1 (%2)").arg(message, QString::number(m_status));
    }
    case Kind::corrupt:
        return Tr::tr("Stored credentials could not be read.");
    }
    return {};
}

} // namespace Auth
