/*
 * Shortens a leading home folder by plain text comparison.
 */
#include "AppUI/Widgets/PathDisplay.h"

#include "Platform/HomeDir.h"

namespace AppUI::PathDisplay {

QString abbreviated(const QString &path, const QString &home)
{
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The equal case has returned, so the index is in range; with home "/home/a", "/home/ab" stays
    // whole.
    if (path.startsWith(home) && path.at(home.size()) == QLatin1Char('/'))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString abbreviated(const QString &path)
{
    return abbreviated(path, Platform::homeDir());
}

} // namespace AppUI::PathDisplay
