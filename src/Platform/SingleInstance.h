#pragma once

#include <QLockFile>
#include <QString>

#include <optional>

namespace Platform {

// Keeps one copy of the application running per user session: a lock file
// in $XDG_RUNTIME_DIR held for the whole run. Qt takes over stale locks of
// processes that no longer exist.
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
    QString m_path;
    QLockFile m_lock;
};

} // namespace Platform
