#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Persistence {

// An open regular file. Opening never blocks and never creates anything:
// what stands at the path (after symlinks) must already be a regular file; a
// FIFO, device, socket or folder is refused before it is opened, so that
// nothing waits for a writer or reads without end. Closes on destruction.
class RegularFile {
public:
    enum class Mode {
        read,
        // Writes go to the end; reading stays possible when permitted.
        append,
    };

    // Throws FileError (read for Mode::read, write for Mode::append) with the
    // system's reason, or with the kind of thing found instead of a file.
    RegularFile(const QString &path, Mode mode);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    int descriptor() const { return m_fd; }
    bool canRead() const { return m_canRead; }
    qint64 size() const;

    // Takes from the file every permission but the owner's read and write
    // (which stay as they were): the user's own data, left readable by
    // others by an earlier build or another tool, is private again. Why it
    // could not be done (another user's file), or none.
    std::optional<QString> restrictToOwner();

    // Reads up to `size` bytes; 0 at the end. Throws FileError (read).
    qsizetype read(char *data, qsizetype size);
    // Writes all of the bytes at the end. Throws FileError (write); part of
    // them may be in the file then.
    void append(const char *data, qsizetype size);

    // Why the path cannot be used as a regular file (it is a FIFO, device…),
    // or none when it is one or when nothing is there.
    static std::optional<QString> refusalAt(const QString &path);
    // Why `path` cannot be written as a regular file: as refusalAt(), and
    // also a symlink that leads nowhere. A symlink to a regular file may be
    // written through (the link stays, its target is replaced).
    static std::optional<QString> writeRefusalAt(const QString &path);

    // The whole content of a regular file of at most `maxBytes`. Throws
    // FileError (read), also when the file is larger.
    static QByteArray readAll(const QString &path, qsizetype maxBytes);

private:
    QString m_path;
    int m_fd = -1;
    bool m_canRead = false;
};

} // namespace Persistence
