#pragma once

#include <QString>
#include <QUrl>

// What the About pane tells of the application itself.
namespace AppUI::AppInfo {

// The build's version ("dev" when the build names none).
QString version();
// The build number ("?" when the build names none).
QString build();
// The product website's root address, ending in "/".
const QUrl &website();
// The website with `folder` appended as a folder ("guide/", "privacy/").
QUrl page(const QString &folder);

} // namespace AppUI::AppInfo
