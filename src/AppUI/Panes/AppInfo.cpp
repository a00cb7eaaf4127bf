/*
 * Turns the constants compiled into the build into display text, with fallbacks for empty ones,
 * and builds the website's page addresses.
 */
#include "AppUI/Panes/AppInfo.h"

#include "AppUI/Tr.h"
#include "BuildCommit.h"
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
    return value.isEmpty() ? QString::fromUtf8(BuildInfo::commit) : value;
}

QString versionLine()
{
    const QString number = build();
    return number.isEmpty() ? Tr::tr("Version %1").arg(version())
                            : Tr::tr("Version %1 (%2)").arg(version(), number);
}

const QUrl &website()
{
    static const QUrl url(QStringLiteral("https://tallybird.brackenfold.com/"));
    return url;
}

// Resolved as a relative reference: "guide/" lands below the root, and its closing slash is kept.
QUrl page(const QString &folder)
{
    return website().resolved(QUrl(folder));
}

} // namespace AppUI::AppInfo
