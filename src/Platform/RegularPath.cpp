/*
 * Judges, opens and reads paths under the rule that only regular files are used. refusalFor()
 * turns a file mode into a reason, and the two refusal checks and open() pass it what stat()
 * finds. read() goes through open(), which looks at the path before opening and at the descriptor
 * afterwards, because the path can change in between. Descriptors are closed here on failure; one
 * returned by open() belongs to the caller.
 */
#include "Platform/RegularPath.h"

#include "Platform/Tr.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::RegularPath {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Callers may pass null when they want no reason.
void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

} // namespace

std::optional<QString> refusalFor(mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISFIFO(mode))
        return Tr::tr("It is a FIFO, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Tr::tr("It is a device, not a regular file");
    if (S_ISDIR(mode))
        return Tr::tr("It is a folder, not a regular file");
    if (S_ISSOCK(mode))
        return Tr::tr("It is a socket, not a regular file");
    return Tr::tr("It is not a regular file");
}

std::optional<QString> readRefusalAt(const QString &path)
{
    struct stat info {};
    // Any failure of stat() gives no refusal, not just a missing file; the error shows when the
    // file is opened.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return refusalFor(info.st_mode);
}

std::optional<QString> writeRefusalAt(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    // lstat() sees the link itself, so a failure here usually means the name is free, while a link
    // to nothing goes on to the next check.
    if (::lstat(name.constData(), &link) != 0)
        return std::nullopt;
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        if (S_ISLNK(link.st_mode))
            return Tr::tr("It is a symlink to nothing");
        return systemReason(errno);
    }
    return refusalFor(info.st_mode);
}

int open(const QString &path, int flags, mode_t mode, QString *reason, int *error)
{
    if (error)
        *error = 0;
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO that took the file's place after the check,
    // and O_NOCTTY keeps a terminal from becoming the controlling one.
    flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    struct stat info {};
    if (::stat(name.constData(), &info) == 0) {
        // Looked at before opening: opening some devices already does something.
        if (const auto refusal = refusalFor(info.st_mode)) {
            setReason(reason, *refusal);
            return -1;
        }
        // If the file vanishes before the open, the call then fails instead of making a new one.
        flags &= ~O_CREAT;
    } else if (flags & O_CREAT) {
        // Nothing to follow: a file is made at the path itself, never at the
        // target of a symlink that appeared meanwhile or leads nowhere.
        flags |= O_NOFOLLOW;
        // Checked apart from O_NOFOLLOW to give a clear reason instead of the system's error for a
        // refused link.
        struct stat link {};
        if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            setReason(reason, Tr::tr("It is a symlink to nothing"));
            return -1;
        }
    }
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (error)
            *error = errno;
        setReason(reason, systemReason(errno));
        return -1;
    }
    // Something else may have taken the file's place in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Worked out before close(), which may change errno.
        const QString why = refusalFor(info.st_mode).value_or(systemReason(errno));
        ::close(fd);
        setReason(reason, why);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> read(const QString &path, qsizetype maxBytes, QString *reason)
{
    // Cleared first, so that no content with an empty reason can mean that nothing is there.
    setReason(reason, QString());
    struct stat link {};
    // A symlink to nothing passes this check, and open() then supplies a reason.
    if (::lstat(QFile::encodeName(path).constData(), &link) != 0 && errno == ENOENT)
        return std::nullopt;
    const int fd = open(path, O_RDONLY, 0, reason);
    if (fd < 0)
        return std::nullopt;
    const QString tooLarge = Tr::tr("It is larger than %1 bytes").arg(maxBytes);
    struct stat info {};
    ::fstat(fd, &info);
    if (info.st_size > maxBytes) {
        ::close(fd);
        setReason(reason, tooLarge);
        return std::nullopt;
    }
    // The size may change while reading: never more than the cap plus one.
    QByteArray bytes(qMin<qint64>(qMax<qint64>(info.st_size, 0) + 1, maxBytes + 1), Qt::Uninitialized);
    // A 300-byte file gets a buffer of 301, so the read that finds the end still has room and the
    // buffer need not grow.
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // With a cap of 1000 the buffer stops at 1001 bytes; filling it proves the file too
            // large.
            if (used > maxBytes)
                break;
            // Files that report size 0 start with one byte and jump to 4096, or to the cap plus
            // one if that is less.
            bytes.resize(qMin<qsizetype>(maxBytes + 1, qMax<qsizetype>(used * 2, 4096)));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const QString why = systemReason(errno);
            ::close(fd);
            setReason(reason, why);
            return std::nullopt;
        }
        if (got == 0)
            break;
        used += got;
    }
    ::close(fd);
    if (used > maxBytes) {
        setReason(reason, tooLarge);
        return std::nullopt;
    }
    // Drops the uninitialized rest of the buffer.
    bytes.truncate(used);
    return bytes;
}

} // namespace Platform::RegularPath
