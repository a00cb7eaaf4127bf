/*
 * Checks each address before the desktop sees it: local files, plain http and https without a host
 * return false.
 */
#include "Platform/Gui/UrlOpener.h"

#include <QDesktopServices>

namespace Platform {

bool UrlOpener::isOpenable(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool UrlOpener::open(const QUrl &url)
{
    if (!isOpenable(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace Platform
