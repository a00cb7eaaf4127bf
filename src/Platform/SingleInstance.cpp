#include "Platform/SingleInstance.h"

#include "Platform/RegularPath.h"
#include "Platform/Tr.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

QString SingleInstance::defaultLockPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/com.brackenfold.tallybird.lock");
}

SingleInstance::SingleInstance(const QString &lockPath) : m_path(lockPath) {}

SingleInstance::~SingleInstance()
{
    // Closing lets go of the lock; the file stays (removing it could pull
    // it away from a copy that is just taking it).
    if (m_fd >= 0)
        ::close(m_fd);
}

SingleInstance::Result SingleInstance::unusable(const QString &reason)
{
    m_error = reason;
    return Result::unusable;
}

SingleInstance::Result SingleInstance::tryLock()
{
    if (m_fd >= 0)
        return Result::locked;
    m_holder.reset();
    m_error.clear();
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return unusable(QStringLiteral("couldn't create the folder %1").arg(folder));

    // The pid goes into the lock itself, never through a symlink into a
    // file it leads to (a user's own file would lose its content).
    struct stat link {};
    if (::lstat(QFile::encodeName(m_path).constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return unusable(RegularPath::writeRefusalAt(m_path).value_or(Tr::tr("It is a symlink, not a regular file")));
    QString reason;
    // Close-on-exec: a program started from here must not keep the lock
    // alive after this process ends. No symlink put there meanwhile is
    // followed either.
    const int fd = RegularPath::open(m_path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600, &reason);
    if (fd < 0)
        return unusable(reason);
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK) {
            ::close(fd);
            return unusable(QString::fromLocal8Bit(std::strerror(error)));
        }
        // The holder writes its pid right after taking the lock.
        qint64 pid = pidIn(fd);
        for (int wait = 0; pid == 0 && wait < 20; ++wait) {
            QThread::msleep(10);
            pid = pidIn(fd);
        }
        ::close(fd);
        m_holder = Holder{pid, pid > 0 ? executableOf(pid) : QStringLiteral("?")};
        return Result::heldByAnother;
    }
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
        // Still held: the pid only serves the message of another copy.
        qWarning().noquote() << QStringLiteral("Couldn't write the pid into %1: %2")
                                    .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    m_fd = fd;
    return Result::locked;
}

qint64 SingleInstance::pidIn(int fd)
{
    char buffer[32] = {};
    const ssize_t got = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (got <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(buffer, got).split('\n').first().trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

QString SingleInstance::executableOf(qint64 pid)
{
    const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return target.isEmpty() ? QStringLiteral("?") : target;
}

} // namespace Platform
