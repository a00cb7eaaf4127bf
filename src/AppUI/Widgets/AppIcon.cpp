#include "AppUI/Widgets/AppIcon.h"

#include "AppUI/Widgets/RawImage.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>

#include <cmath>

namespace AppUI::AppIcon {

namespace {

// The PNG file's pixels as the build read them, for the sizes it kept.
QImage pixelsAtBuild(int size)
{
    QFile file(QStringLiteral(":/AppUI/app-icon-pixels/%1").arg(size));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return RawImage::decode(file.readAll());
}

// The icon from the PNG files of these sizes. Each is read as PNG outright:
// a reader left to find the format asks every image plugin installed first,
// loading each into the program, before it tries its own PNG reader.
QIcon fromFiles(const QList<int> &sizes)
{
    QIcon result;
    for (int size : sizes) {
        QImage image = pixelsAtBuild(size);
        if (image.isNull()) {
            QImageReader reader(path(size), "png");
            reader.setAutoDetectImageFormat(false);
            image = reader.read();
        }
        if (image.size() == QSize(size, size))
            result.addPixmap(QPixmap::fromImage(image));
    }
    return result;
}

} // namespace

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
    return fromFiles(sizes());
}

QPixmap pixmap(int size)
{
    // The file icon().pixmap() would scale from: the smallest at least as
    // large as the device pixels asked for, else the largest.
    const int pixels = int(std::lround(size * qApp->devicePixelRatio()));
    const QList<int> all = sizes();
    int file = all.last();
    for (int candidate : all) {
        if (candidate >= pixels) {
            file = candidate;
            break;
        }
    }
    return fromFiles({file}).pixmap(size, size);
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
    return fromFiles(windowSizes());
}

} // namespace AppUI::AppIcon
