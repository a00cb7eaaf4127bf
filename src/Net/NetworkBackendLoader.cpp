/*
 * Finds the shared library with the network code, calls its entry function and hands out the
 * pointer it returns. backend() does this once and keeps the result, while each direct call of
 * load() searches again. The folder override and the attempted flag live in function-local statics
 * that backend() reads or sets.
 */
#include "Net/NetworkBackendLoader.h"

#include "UsageCore/ModuleLibrary.h"

#include <optional>

namespace Net {

namespace {

// No value means no override; an override with an empty list still counts, and searchDirs() is
// then not used.
std::optional<QStringList> &overriddenDirs()
{
    static std::optional<QStringList> dirs;
    return dirs;
}

bool &wasAttempted()
{
    static bool attempted = false;
    return attempted;
}

const UsageCore::ModuleLibrary &module()
{
    static const UsageCore::ModuleLibrary library(QStringLiteral("libtallybird-net.so"),
                                                  QStringLiteral("Network module"),
                                                  QStringLiteral("requests, sign-ins and the keyring fail"));
    return library;
}

} // namespace

NetworkBackend *NetworkBackendLoader::load(const QStringList &dirs)
{
    NetworkBackend *backend = nullptr;
    // The returned text says what was wrong with this library; it is empty when the entry function
    // gave a backend.
    module().load(dirs, getNetworkBackendSymbol, [&](QFunctionPointer entry, const QString &path) {
        backend = reinterpret_cast<GetNetworkBackend>(entry)();
        return backend ? QString() : QStringLiteral("%1 gave no backend").arg(path);
    });
    return backend;
}

QString NetworkBackendLoader::fileName()
{
    return module().fileName();
}

QStringList NetworkBackendLoader::searchDirs()
{
    return UsageCore::ModuleLibrary::searchDirs(QStringLiteral(TALLYBIRD_NET_MODULE_RELATIVE_DIR),
                                                QStringLiteral(TALLYBIRD_NET_MODULE_INSTALL_DIR));
}

void NetworkBackendLoader::setSearchDirs(QStringList dirs)
{
    overriddenDirs() = std::move(dirs);
}

bool NetworkBackendLoader::attempted()
{
    return wasAttempted();
}

NetworkBackend *NetworkBackendLoader::backend()
{
    wasAttempted() = true;
    // A null result is kept as well, so a failed load is not tried again in this process.
    static NetworkBackend *const backend = load(overriddenDirs() ? *overriddenDirs() : searchDirs());
    return backend;
}

} // namespace Net
