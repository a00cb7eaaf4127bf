#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace Persistence {

// A file replaced in one step (QSaveFile, unbuffered, no direct write
// fallback): nothing reaches `path` until commit(), and then all of it does.
// The temporary has no name (Linux O_TMPFILE where the file system has it),
// so a kill during a save leaves nothing behind.
// Every write is checked, so a short write (disk full, file size limit)
// throws with the system's reason instead of shortening the file, which a
// buffered QSaveFile would let commit() do. The folder must exist. When the
// path (after symlinks) names something that is not a regular file, such as
// a FIFO or a device, or is a symlink that leads nowhere, it is refused and
// left as it is; a symlink to a regular file stays and its target is
// replaced. The mode follows `newFileMode`.
// Destroying the object without commit() discards the new content.
enum class NewFileMode {
    // A new file 0666 less the umask, as any program makes files; an
    // existing one keeps its mode.
    byUmask,
    // The user's own data (the data folder's files): a new file 0600, an
    // existing one (or a symlink's target) loses every bit but the owner's
    // read and write, so what an earlier build or another tool left
    // readable by others is private after the next save.
    ownerOnly,
};

class AtomicFile {
public:
    // Throws FileError (write).
    explicit AtomicFile(const QString &path, NewFileMode newFileMode = NewFileMode::byUmask);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // All of the bytes or FileError (write); after a failure the file is
    // discarded and the target stays as it was.
    void write(const char *data, qsizetype size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    // Puts the new content in place. Throws FileError (write).
    void commit();

private:
    [[noreturn]] void fail(const QString &reason);

    QString m_path;
    QSaveFile m_file;
    bool m_failed = false;
};

// Replaces the file at `path` with `bytes` through an AtomicFile: afterwards
// the file holds either all of the old content or all of the new. Throws
// FileError (write) and leaves the old file untouched on any failure.
void writeFileAtomically(const QString &path, const QByteArray &bytes,
                         NewFileMode newFileMode = NewFileMode::byUmask);

} // namespace Persistence
