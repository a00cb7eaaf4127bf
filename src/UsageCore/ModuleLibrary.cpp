/*
 * Finds a library at run time by trying folders in order and stops at the first whose entry point
 * the caller accepts. Failures are collected on the way and logged once at the end, so a bad copy
 * in one folder does not hide a good one in the next.
 */
#include "UsageCore/ModuleLibrary.h"

#include "UsageCore/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace UsageCore {

ModuleLibrary::ModuleLibrary(QString fileName, QString what, QString consequence)
    : m_fileName(std::move(fileName)), m_what(std::move(what)), m_consequence(std::move(consequence))
{
}

bool ModuleLibrary::load(const QStringList &dirs, const char *symbol, const Accept &accept) const
{
    QStringList problems;
    for (const QString &dir : dirs) {
        const QString path = QDir(dir).filePath(m_fileName);
        // A folder without the file is no problem to report; the warning lists the searched
        // folders anyway.
        if (!QFileInfo::exists(path))
            continue;
        // The library stays loaded when the QLibrary goes: what it made
        // lives on.
        QLibrary library(path);
        if (!library.load()) {
            problems.append(library.errorString());
            continue;
        }
        if (const QFunctionPointer entry = library.resolve(symbol)) {
            const QString problem = accept(entry, path);
            if (problem.isEmpty()) {
                qCDebug(lcApp).noquote() << QStringLiteral("%1 loaded from %2").arg(m_what, path);
                return true;
            }
            // A refused library stays loaded, since accept has already been handed its entry
            // point.
            problems.append(problem);
            continue;
        }
        problems.append(QStringLiteral("%1 has no %2").arg(path, QLatin1String(symbol)));
        // Nothing has been resolved from this one, so it can go again.
        library.unload();
    }
    qCWarning(lcApp).noquote() << QStringLiteral("%1 %2 not usable (searched %3%4): %5")
                                      .arg(m_what, m_fileName, dirs.join(QStringLiteral(", ")),
                                           problems.isEmpty() ? QString()
                                                              : QStringLiteral("; ") + problems.join(QStringLiteral("; ")),
                                           m_consequence);
    return false;
}

QStringList ModuleLibrary::searchDirs(const QString &relativeDir, const QString &installDir)
{
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList dirs{programDir, QDir::cleanPath(programDir + QLatin1Char('/') + relativeDir), installDir};
    // "/opt/app/bin" with "../lib" is cleaned to "/opt/app/lib"; an equal installDir then drops
    // out, and the earlier place is kept.
    dirs.removeDuplicates();
    return dirs;
}

} // namespace UsageCore
