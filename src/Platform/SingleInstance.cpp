#include "Platform/SingleInstance.h"

#include "Platform/ProcessTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Platform {

namespace {

// The file name of an executable path as /proc shows it; a binary replaced
// since its start reads "<path> (deleted)".
QString executableName(QString path)
{
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return QFileInfo(path).fileName();
}

} // namespace

QString SingleInstance::defaultLockPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
        + QStringLiteral("/com.brackenfold.tallybird.lock");
}

SingleInstance::SingleInstance(const QString &lockPath) : m_path(lockPath), m_lock(lockPath)
{
    // A lock is stale only when no copy of ours holds it; never by age.
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::tryLock()
{
    if (m_lock.isLocked())
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (m_lock.tryLock(0))
        return true;
    if (m_lock.error() != QLockFile::LockFailedError || heldByARunningCopy())
        return false;
    // Two copies starting at once must not both remove and retake the lock:
    // the removal is done under its own short-lived lock, and judged again
    // there.
    QLockFile removal(m_path + QStringLiteral(".rmlock"));
    if (!removal.tryLock(0))
        return false;
    if (heldByARunningCopy() || !m_lock.removeStaleLockFile())
        return false;
    return m_lock.tryLock(0);
}

bool SingleInstance::heldByARunningCopy() const
{
    const auto named = holder();
    if (!named)
        return false;
    if (named->pid == QCoreApplication::applicationPid())
        return true;
    return ProcProcessTable().isRunning(named->pid) && named->executable != QStringLiteral("?")
        && executableName(named->executable) == executableName(QCoreApplication::applicationFilePath());
}

std::optional<SingleInstance::Holder> SingleInstance::holder() const
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (!m_lock.getLockInfo(&pid, &host, &app) || pid <= 0)
        return std::nullopt;
    return Holder{pid, executableOf(pid)};
}

QString SingleInstance::executableOf(qint64 pid)
{
    const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return target.isEmpty() ? QStringLiteral("?") : target;
}

} // namespace Platform
