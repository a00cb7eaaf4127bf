#pragma once

#include <QString>
#include <QUrl>

// What the About pane tells of the application itself.
namespace AppUI::AppInfo {

// The build's version: the one it was configured with, else the project's
// ("dev" only when neither is known).
QString version();
// What build this is: the build number it was configured with, else the
// commit it was built from; empty when neither is known.
QString build();
// "Version 0.1 (1a2b3c4d)", or "Version 0.1" when the build is unknown.
QString versionLine();
// The product website's root address, ending in "/".
const QUrl &website();
// The website with `folder` appended as a folder ("guide/", "privacy/").
QUrl page(const QString &folder);

} // namespace AppUI::AppInfo
