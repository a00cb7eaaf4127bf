#include "AppUI/Panes/AppInfo.h"

#include "BuildInfo.h"

namespace AppUI::AppInfo {

QString version()
{
    const QString value = QString::fromUtf8(BuildInfo::version);
    return value.isEmpty() ? QStringLiteral("dev") : value;
}

QString build()
{
    const QString value = QString::fromUtf8(BuildInfo::build);
    return value.isEmpty() ? QStringLiteral("?") : value;
}

const QUrl &website()
{
    static const QUrl url(QStringLiteral("https://tallybird.brackenfold.com/"));
    return url;
}

QUrl page(const QString &folder)
{
    return website().resolved(QUrl(folder));
}

} // namespace AppUI::AppInfo
