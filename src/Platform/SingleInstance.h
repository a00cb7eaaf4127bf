#pragma once

#include <QLockFile>
#include <QString>

#include <optional>

namespace Platform {

// Keeps one copy of the application running per user session: a lock file
// in $XDG_RUNTIME_DIR held for the whole run. Only a running copy blocks a
// start: a lock that names no live process of ours (empty or unreadable, a
// process that ended, a pid now used by another program) is taken over.
class SingleInstance {
public:
    // The copy holding the lock: its process id and executable path ("?"
    // when it cannot be read).
    struct Holder {
        qint64 pid = 0;
        QString executable;
    };

    // The lock of the application: QStandardPaths::RuntimeLocation +
    // "/com.brackenfold.tallybird.lock".
    static QString defaultLockPath();

    explicit SingleInstance(const QString &lockPath = defaultLockPath());
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock (it stays held until the
    // object goes). Never waits.
    bool tryLock();
    bool isLocked() const { return m_lock.isLocked(); }
    // The other copy, when tryLock() failed because one holds the lock.
    std::optional<Holder> holder() const;

    // The path of a process's executable, or "?".
    static QString executableOf(qint64 pid);

private:
    // Whether the lock file names this process or another live process
    // running an executable of our name.
    bool heldByARunningCopy() const;

    QString m_path;
    QLockFile m_lock;
};

} // namespace Platform
