#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

// The one rule for every file the application opens by path: only a regular
// file is read or written. Something else standing there (a FIFO, a device,
// a folder, a socket, a symlink that leads nowhere) is left untouched, and
// the caller gets a reason to log instead of a read that never ends, a
// write into a device or a file made at a symlink's target.
namespace Platform::RegularPath {

// Why something of this kind is no regular file; none for a regular file.
std::optional<QString> refusalFor(mode_t mode);

// Why what stands at `path` (after symlinks) cannot be read as a regular
// file; none when it is one or when nothing is there.
std::optional<QString> readRefusalAt(const QString &path);

// Why `path` cannot be written as a regular file: as readRefusalAt(), and
// also for a symlink whose target does not exist. A symlink to a regular
// file may be written through (the link stays, its target is replaced).
std::optional<QString> writeRefusalAt(const QString &path);

// Opens the regular file at `path` without blocking (O_NONBLOCK, looked at
// before and checked with fstat after opening) with the given open(2) flags
// plus O_CLOEXEC | O_NOCTTY; O_CREAT makes the file when nothing is there,
// never through a symlink. Returns the descriptor, or -1 with `reason` set
// (and `error` the system's error number, 0 for something not a file).
int open(const QString &path, int flags, mode_t mode, QString *reason, int *error = nullptr);

// The whole content of the regular file at `path`, of at most `maxBytes`.
// None when nothing is there (`reason` left empty) or when it cannot be read
// (`reason` says why: a FIFO, a device, too large, the system's error).
std::optional<QByteArray> read(const QString &path, qsizetype maxBytes, QString *reason);

} // namespace Platform::RegularPath
