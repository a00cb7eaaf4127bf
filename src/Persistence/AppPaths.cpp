#include "Persistence/AppPaths.h"

#include "Persistence/FileError.h"
#include "UsageCore/Log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Persistence {

namespace {

// lstat: the item itself, a symlink is not followed.
bool itemExists(const QString &path, struct stat *info = nullptr)
{
    struct stat st {};
    const bool exists = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    if (info)
        *info = st;
    return exists;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString AppPaths::baseDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString AppPaths::supportDirectory()
{
    return supportDirectory(baseDirectory());
}

QString AppPaths::supportDirectory(const QString &base)
{
    return QDir(base).filePath(folderName());
}

void AppPaths::ensureDirectory(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    const QByteArray name = QFile::encodeName(clean);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw FileError(FileError::Kind::createFolder, clean, QStringLiteral("a file is in the way"));
        // Made open to others by an earlier build or another tool: private
        // again, never opened further. A symlinked folder (and whatever it
        // leads to) is the user's own arrangement and stays as it is.
        struct stat link {};
        if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid() && ::lstat(name.constData(), &link) == 0
            && S_ISDIR(link.st_mode) && ::chmod(name.constData(), st.st_mode & 0700) != 0) {
            qCWarning(UsageCore::lcApp()).noquote()
                << QStringLiteral("Couldn't make the folder %1 private: %2").arg(clean, systemReason(errno));
        }
        return;
    }
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !QDir().mkpath(parent))
        throw FileError(FileError::Kind::createFolder, parent, QString());
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST)
        throw FileError(FileError::Kind::createFolder, clean, systemReason(errno));
}

void AppPaths::renameItem(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // Never replace something that appeared at the target meanwhile.
    int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL)
        result = ::rename(source.constData(), target.constData());
    if (result != 0)
        throw FileError(FileError::Kind::move, from, systemReason(errno));
}

AppPaths::Migration AppPaths::migrateIfNeeded(const QString &base, const MoveItem &move)
{
    const QString current = supportDirectory(base);
    const QString former = QDir(base).filePath(legacyFolderName());
    if (itemExists(current))
        return Migration::alreadyDone;
    struct stat st {};
    // Only a real folder is moved: a symlink is not followed and a plain
    // file is not data of ours.
    if (!itemExists(former, &st) || !S_ISDIR(st.st_mode))
        return Migration::nothingToMove;
    move(former, current);
    return Migration::moved;
}

} // namespace Persistence
