#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Net {

// Whether QtKeychain (0.13) tries KDE's wallet daemon, kwalletd5, before the
// Secret Service in this session: a Plasma 5 session as it tells one,
// KDE_SESSION_VERSION 5 with XDG_CURRENT_DESKTOP exactly "KDE" or
// KDE_FULL_SESSION set. It then uses the wallet when kwalletd5 answers at
// the process's first keyring job, else the Secret Service.
inline bool isKWalletSession()
{
    return qgetenv("KDE_SESSION_VERSION") == "5"
        && (qgetenv("XDG_CURRENT_DESKTOP") == "KDE" || !qgetenv("KDE_FULL_SESSION").isEmpty());
}

} // namespace Net
