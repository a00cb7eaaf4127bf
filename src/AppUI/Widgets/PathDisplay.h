#pragma once

#include <QString>

namespace AppUI::PathDisplay {

// A folder path as the panes show it: a leading home folder (the whole path,
// or followed by "/") becomes "~"; the home folder elsewhere in the path, or
// a home folder of "/", is left as it is.
QString abbreviated(const QString &path, const QString &home);
// The same with the user's home folder.
QString abbreviated(const QString &path);

} // namespace AppUI::PathDisplay
