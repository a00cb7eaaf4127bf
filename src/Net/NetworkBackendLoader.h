#pragma once

#include "Net/NetworkBackend.h"

#include <QStringList>

namespace Net {

// Finds and loads the module that holds the network and keyring code, once
// per process, the first time something needs it (a request, a sign-in, a
// keyring item, the network watch): a program that never does (no account
// yet) never maps Qt Network, Kerberos or QtKeychain. It looks in the
// program's folder, in the library folder relative to it (where the build
// tree and an install put it) and in the library folder of the install.
class NetworkBackendLoader {
public:
    // The backend; nullptr (and one warning in the log, naming the folders
    // searched and what was wrong) when the module cannot be loaded.
    static NetworkBackend *backend();
    // Whether backend() was asked for already.
    static bool attempted();

    // The module's backend from the first of `dirs` holding a usable one;
    // nullptr, and a warning naming the folders and what was wrong, when
    // none does.
    static NetworkBackend *load(const QStringList &dirs);

    // The folders searched, in order.
    static QStringList searchDirs();
    // backend() searches `dirs` instead, for tests; call it before the
    // first backend().
    static void setSearchDirs(QStringList dirs);

    // The module's file name.
    static QString fileName();
};

} // namespace Net
