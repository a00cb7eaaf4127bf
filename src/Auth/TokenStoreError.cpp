#include "Auth/TokenStoreError.h"

#include <QCoreApplication>

namespace Auth {

QString TokenStoreError::description() const
{
    switch (m_kind) {
    case Kind::keychain: {
        const QString message = m_message.isEmpty() ? QCoreApplication::translate("Auth", "error") : m_message;
        return QCoreApplication::translate("Auth", "Keyring: %1 (%2)").arg(message).arg(m_status);
    }
    case Kind::corrupt:
        return QCoreApplication::translate("Auth", "Stored credentials could not be read.");
    }
    return {};
}

} // namespace Auth
