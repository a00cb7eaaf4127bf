#pragma once

#include <QString>
#include <functional>

namespace Persistence {

// The application's data folder ($XDG_DATA_HOME/Tallybird) and the one-time
// move of the folder of the former name ("Countwren") to it.
class AppPaths {
public:
    AppPaths() = delete;

    static QString folderName() { return QStringLiteral("Tallybird"); }
    static QString legacyFolderName() { return QStringLiteral("Countwren"); }

    enum class Migration { moved, alreadyDone, nothingToMove };

    // The folder holding both data folders (QStandardPaths::GenericDataLocation).
    static QString baseDirectory();
    // The data folder. Reading it never creates anything.
    static QString supportDirectory();
    // The data folder inside the given base folder.
    static QString supportDirectory(const QString &base);

    // Creates the folder (missing parents with default mode, the folder itself
    // with mode 0700). An existing folder of ours loses its permissions for
    // the group and others (0755 becomes 0700), unless it is reached
    // through a symlink. Throws FileError.
    static void ensureDirectory(const QString &path);

    // Renames `from` to `to`; throws FileError on failure.
    using MoveItem = std::function<void(const QString &from, const QString &to)>;
    static void renameItem(const QString &from, const QString &to);

    // Moves <base>/Countwren to <base>/Tallybird when only the former exists
    // as a real folder. Anything at all at the current path (folder, file,
    // symlink) means alreadyDone; a symlink or a plain file at the former path
    // is neither followed nor moved (nothingToMove). Never creates anything.
    // Throws the move's FileError.
    static Migration migrateIfNeeded(const QString &base, const MoveItem &move = renameItem);
};

} // namespace Persistence
