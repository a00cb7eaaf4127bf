#pragma once

#include <QString>

// Things that stand where a file is expected but are no regular file, for
// tests of code that must neither block on them, read them without end nor
// replace them.
namespace NotAFile {

// Data rows with the columns "kind" (QString) and "reason" (what the refusal
// says): a FIFO, and a symlink to a character device.
void addRows();
// Makes one of that kind at `path`; false when it could not be made. The
// device is a node of its own that reads zeros without end (made with
// mknod in a temporary folder, so that code replacing it harms nothing),
// or /dev/zero where device nodes cannot be made.
[[nodiscard]] bool make(const QString &kind, const QString &path);
// The kind "null device": a symlink to a node like /dev/null (reads end at
// once, writes vanish), for code that read such a path to its end before.
inline const QString nullDevice = QStringLiteral("null device");
// A folder; and a character device node at the path itself (made with
// mknod, which needs the privilege to; make() is false without it).
inline const QString folder = QStringLiteral("folder");
inline const QString deviceNode = QStringLiteral("device node");
// Whether `path` (after symlinks) is still one of that kind.
[[nodiscard]] bool isStill(const QString &kind, const QString &path);

} // namespace NotAFile
