#include "Persistence/RegularFile.h"

#include "Persistence/FileError.h"
#include "Persistence/Tr.h"
#include "Platform/RegularPath.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Persistence {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

RegularFile::RegularFile(const QString &path, Mode mode) : m_path(path)
{
    const FileError::Kind kind = mode == Mode::read ? FileError::Kind::read : FileError::Kind::write;
    QString reason;
    int error = 0;
    // No O_CREAT: a dangling symlink never makes a file at its target.
    if (mode == Mode::read) {
        m_fd = Platform::RegularPath::open(path, O_RDONLY, 0, &reason);
        m_canRead = true;
    } else {
        m_fd = Platform::RegularPath::open(path, O_RDWR | O_APPEND, 0, &reason, &error);
        m_canRead = m_fd >= 0;
        if (m_fd < 0 && error == EACCES)
            m_fd = Platform::RegularPath::open(path, O_WRONLY | O_APPEND, 0, &reason);
    }
    if (m_fd < 0)
        throw FileError(kind, path, reason);
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 RegularFile::size() const
{
    struct stat info {};
    return ::fstat(m_fd, &info) == 0 ? qint64(info.st_size) : -1;
}

std::optional<QString> RegularFile::restrictToOwner()
{
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        return systemReason(errno);
    const mode_t wanted = info.st_mode & (S_IRUSR | S_IWUSR);
    if ((info.st_mode & 07777) == wanted || ::fchmod(m_fd, wanted) == 0)
        return std::nullopt;
    return systemReason(errno);
}

qsizetype RegularFile::read(char *data, qsizetype size)
{
    for (;;) {
        const ssize_t got = ::read(m_fd, data, size_t(size));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            throw FileError(FileError::Kind::read, m_path, systemReason(errno));
    }
}

void RegularFile::append(const char *data, qsizetype size)
{
    qsizetype written = 0;
    while (written < size) {
        const ssize_t n = ::write(m_fd, data + written, size_t(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        // A short write tells no reason; the next call does (ENOSPC, EFBIG…).
        if (n < 0)
            throw FileError(FileError::Kind::write, m_path, systemReason(errno));
        if (n == 0)
            throw FileError(FileError::Kind::write, m_path, systemReason(EIO));
        written += n;
    }
}

std::optional<QString> RegularFile::refusalAt(const QString &path)
{
    return Platform::RegularPath::readRefusalAt(path);
}

std::optional<QString> RegularFile::writeRefusalAt(const QString &path)
{
    return Platform::RegularPath::writeRefusalAt(path);
}

QByteArray RegularFile::readAll(const QString &path, qsizetype maxBytes)
{
    RegularFile file(path, Mode::read);
    const qint64 expected = file.size();
    const QString tooLarge = Tr::tr("It is larger than %1 bytes").arg(maxBytes);
    if (expected > maxBytes)
        throw FileError(FileError::Kind::read, path, tooLarge);
    // The size may change while reading: never more than the cap plus one.
    QByteArray bytes(qMax<qint64>(expected, 0) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > maxBytes)
                throw FileError(FileError::Kind::read, path, tooLarge);
            bytes.resize(qMin<qsizetype>(maxBytes + 1, qMax<qsizetype>(used * 2, 4096)));
        }
        const qsizetype got = file.read(bytes.data() + used, bytes.size() - used);
        if (got == 0)
            break;
        used += got;
    }
    if (used > maxBytes)
        throw FileError(FileError::Kind::read, path, tooLarge);
    bytes.truncate(used);
    return bytes;
}

} // namespace Persistence
