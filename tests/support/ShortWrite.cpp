/*
 * Makes writes fall short in two ways: a small tmpfs that fills up, and a cap on file size for the
 * process. A SmallDisk enters a private mount namespace before it mounts over its temporary
 * folder; when a step fails, it keeps the reason in m_error and stays invalid.
 */
#include "ShortWrite.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace ShortWrite {

namespace {

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Moves the process into a mount namespace of its own, once.
bool privateMounts(QString &error)
{
    // -1 is not tried yet, 0 failed, 1 done. A failure is kept with its reason, so later disks
    // report it without another try.
    static int result = -1;
    static QString reason;
    if (result < 0) {
        // A new namespace still shares mount events with the old one where mounts are shared;
        // making them private, recursively from the root, keeps the tmpfs from showing up outside.
        if (::unshare(CLONE_NEWNS) != 0) {
            reason = systemError("unshare");
            result = 0;
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            reason = systemError("make mounts private");
            result = 0;
        } else {
            result = 1;
        }
    }
    error = reason;
    return result == 1;
}

} // namespace

SmallDisk::SmallDisk(qint64 bytes) : m_dir(QDir::tempPath() + QStringLiteral("/small-disk-XXXXXX"))
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    if (!privateMounts(m_error))
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_error = systemError("mount tmpfs");
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // Runs before m_dir is destroyed, so the folder is no mount point when it is removed.
    // MNT_DETACH works even while files in it are open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

qint64 SmallDisk::fill(const QString &name) const
{
    const QByteArray path = QFile::encodeName(QDir(m_dir.path()).filePath(name));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    qint64 total = 0;
    const QByteArray block(512, 'f');
    // Halving the chunk once a write is refused (512, 256, down to 1) uses up space too small for
    // a larger one.
    for (qsizetype chunk = block.size(); chunk > 0; chunk /= 2) {
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(chunk));
            if (n <= 0)
                break;
            total += n;
        }
    }
    ::close(fd);
    return total;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    if (::getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
        return;
    // Ignored before the limit drops, because SIGXFSZ ends the process by default.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = m_saved;
    // Only the soft limit changes, so raising it again needs no privilege.
    small.rlim_cur = bytes;
    m_set = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_set)
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_handler);
}

} // namespace ShortWrite
