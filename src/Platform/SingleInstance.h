#pragma once

#include <QString>

#include <optional>

namespace Platform {

// Keeps one copy of the application running per user session: a lock file
// in $XDG_RUNTIME_DIR whose advisory lock (flock) this process holds for its
// whole life. The kernel lets go of the lock when the process ends in any
// way, so a lock left by a copy that died never blocks a start, whatever
// pid it names and in whatever PID namespace. The file holds the holder's
// pid, for the "already running" line only.
class SingleInstance {
public:
    // The copy holding the lock: its process id as it wrote it (0 when the
    // file names none yet) and its executable path ("?" when it cannot be
    // read).
    struct Holder {
        qint64 pid = 0;
        QString executable;
    };

    // The lock of the application: QStandardPaths::RuntimeLocation +
    // "/com.brackenfold.tallybird.lock".
    static QString defaultLockPath();

    explicit SingleInstance(const QString &lockPath = defaultLockPath());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    enum class Result {
        // This process holds the lock now (until the object goes).
        locked,
        // Another copy holds it: holder() names it.
        heldByAnother,
        // The lock cannot be used at all (something that is no regular file
        // stands at the path, no folder for it…): error() says why.
        unusable,
    };
    // Never waits.
    Result tryLock();
    bool isLocked() const { return m_fd >= 0; }
    // The other copy, after tryLock() found the lock held.
    std::optional<Holder> holder() const { return m_holder; }
    // Why the lock could not be used, after tryLock() said so.
    const QString &error() const { return m_error; }
    const QString &path() const { return m_path; }

    // The path of a process's executable, or "?".
    static QString executableOf(qint64 pid);

private:
    Result unusable(const QString &reason);
    // The pid in the file held by another copy; 0 when none can be read.
    static qint64 pidIn(int fd);

    QString m_path;
    int m_fd = -1;
    std::optional<Holder> m_holder;
    QString m_error;
};

} // namespace Platform
