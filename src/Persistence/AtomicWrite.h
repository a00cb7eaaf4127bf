#pragma once

#include <QByteArray>
#include <QString>

namespace Persistence {

// Replaces the file at `path` with `bytes` in one step (QSaveFile, no direct
// write fallback): afterwards the file holds either all of the old content
// or all of the new. The folder must exist. Throws FileError (write) and
// leaves the old file untouched on any failure, including a short write
// (disk full, file size limit), which a buffered QSaveFile would not notice.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace Persistence
