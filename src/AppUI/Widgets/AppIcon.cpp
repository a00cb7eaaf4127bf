#include "AppUI/Widgets/AppIcon.h"

#include <QPixmap>

namespace AppUI::AppIcon {

QList<int> sizes()
{
    return {16, 24, 32, 48, 64, 128, 256, 512};
}

QString path(int size)
{
    if (size <= 0)
        return QStringLiteral(":/AppUI/app-icon/scalable/apps/com.brackenfold.tallybird.svg");
    return QStringLiteral(":/AppUI/app-icon/%1x%1/apps/com.brackenfold.tallybird.png").arg(size);
}

QIcon icon()
{
    QIcon result;
    for (int size : sizes())
        result.addFile(path(size), QSize(size, size));
    return result;
}

QList<int> windowSizes()
{
    QList<int> result;
    for (int size : sizes()) {
        if (size <= 64)
            result.append(size);
    }
    return result;
}

QIcon windowIcon()
{
    QIcon result;
    for (int size : windowSizes())
        result.addFile(path(size), QSize(size, size));
    return result;
}

} // namespace AppUI::AppIcon
