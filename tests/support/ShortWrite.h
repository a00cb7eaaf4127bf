#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <sys/resource.h>

// Real short writes for tests of full disks.
namespace ShortWrite {

// A folder on a tmpfs of the given size, mounted in a private mount
// namespace of this process (so nobody else sees it, and it goes with the
// process). Needs root or CAP_SYS_ADMIN: isValid() is false where mounting
// is refused, and the caller falls back to FileSizeLimit.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isValid() const { return m_mounted; }
    // Why mounting failed.
    const QString &error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    // Writes a file named `name` until the disk is full; returns its size.
    qint64 fill(const QString &name) const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

// Limits the size of every file this process writes to `bytes`, with
// SIGXFSZ ignored so that a write beyond fails with EFBIG (also for root).
// The previous limit and handler come back on destruction: keep the scope
// small, since the test's own output files obey it too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isValid() const { return m_set; }

private:
    struct rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

} // namespace ShortWrite
