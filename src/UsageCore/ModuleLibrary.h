#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace UsageCore {

// A library of our own that the program loads at run time, the first time it
// needs what the library holds, so that a start that never does maps none of
// it. It is looked for in the program's folder, in a library folder relative
// to it (where the build tree and an install put it) and in the install's
// library folder.
class ModuleLibrary {
public:
    // Takes the entry point resolved from the library at `path`; returns
    // an empty text when it is usable, else what is wrong with it.
    using Accept = std::function<QString(QFunctionPointer entry, const QString &path)>;

    // `what` names the module in the log ("Network module"); `consequence`
    // says what the user loses without it.
    ModuleLibrary(QString fileName, QString what, QString consequence);

    // Resolves `symbol` in the first of `dirs` that holds the library, loads,
    // has it and whose entry `accept` takes; that library stays loaded for
    // the life of the process. False, and one warning naming the folders
    // searched and what was wrong with each library found, when none does.
    bool load(const QStringList &dirs, const char *symbol, const Accept &accept) const;

    // The folders searched by default, in order: the program's folder, the
    // program's folder joined with `relativeDir`, and `installDir`.
    static QStringList searchDirs(const QString &relativeDir, const QString &installDir);

    const QString &fileName() const { return m_fileName; }

private:
    QString m_fileName;
    QString m_what;
    QString m_consequence;
};

} // namespace UsageCore
