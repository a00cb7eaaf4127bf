#include "Net/NetworkBackendLoader.h"

#include "UsageCore/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <optional>

namespace Net {

namespace {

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

} // namespace

NetworkBackend *NetworkBackendLoader::load(const QStringList &dirs)
{
    QStringList problems;
    for (const QString &dir : dirs) {
        const QString path = QDir(dir).filePath(fileName());
        if (!QFileInfo::exists(path))
            continue;
        // The library stays loaded when the QLibrary goes: its backend
        // lives as long as the process.
        QLibrary library(path);
        if (!library.load()) {
            problems.append(library.errorString());
            continue;
        }
        if (auto get = reinterpret_cast<GetNetworkBackend>(library.resolve(getNetworkBackendSymbol))) {
            if (NetworkBackend *backend = get()) {
                qCDebug(UsageCore::lcApp).noquote() << QStringLiteral("Network module loaded from %1").arg(path);
                return backend;
            }
            problems.append(QStringLiteral("%1 gave no backend").arg(path));
            continue;
        }
        problems.append(QStringLiteral("%1 has no %2").arg(path, QLatin1String(getNetworkBackendSymbol)));
        library.unload();
    }
    qCWarning(UsageCore::lcApp).noquote()
        << QStringLiteral("Network module %1 not usable (searched %2%3): requests, sign-ins and the keyring fail")
               .arg(fileName(), dirs.join(QStringLiteral(", ")),
                    problems.isEmpty() ? QString() : QStringLiteral("; ") + problems.join(QStringLiteral("; ")));
    return nullptr;
}

QString NetworkBackendLoader::fileName()
{
    return QStringLiteral("libtallybird-net.so");
}

QStringList NetworkBackendLoader::searchDirs()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList dirs{programDir,
                     QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(TALLYBIRD_NET_MODULE_RELATIVE_DIR)),
                     QStringLiteral(TALLYBIRD_NET_MODULE_INSTALL_DIR)};
    dirs.removeDuplicates();
    return dirs;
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
    static NetworkBackend *const backend = load(overriddenDirs() ? *overriddenDirs() : searchDirs());
    return backend;
}

} // namespace Net
