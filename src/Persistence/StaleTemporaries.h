#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace Persistence {

// What a save killed half-way leaves behind: the atomic writer (QSaveFile)
// names its temporary "<file name>.XXXXXX", six ASCII letters, beside the
// file. Removes, in `folder`, every regular file of that exact pattern for
// one of `fileNames` that was last changed before `startedAt` (so never one
// that a save of this process is still writing), logs each removal and
// returns the names removed. Symlinks, folders and other names stay.
QStringList removeStaleTemporaries(const QString &folder, const QStringList &fileNames,
                                   std::chrono::system_clock::time_point startedAt);

// When this process started (taken while the program was being loaded).
std::chrono::system_clock::time_point processStartTime();

} // namespace Persistence
