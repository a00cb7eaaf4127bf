/*
 * Converts icons between QImage and the byte layout sent over D-Bus, and streams that layout and
 * the tool tip through QDBusArgument. The tool tip's operators reach the pixmap's operators
 * through its pixmap list, so a change to the pixmap fields alters both messages. Each reading
 * operator must take the fields in the order the writing one puts them.
 */
#include "Platform/Gui/StatusNotifierTypes.h"

#include <QDBusMetaType>
#include <QtEndian>

namespace Platform {

StatusNotifierPixmap StatusNotifierPixmap::fromImage(const QImage &image)
{
    // Fixes the pixel size at 4 bytes whatever the source format; a 22 by 22 image gives 22 * 22 *
    // 4 = 1936 bytes, a null image none.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    StatusNotifierPixmap out;
    out.width = argb.width();
    out.height = argb.height();
    out.bytes.resize(qsizetype(out.width) * out.height * 4);
    auto *dest = reinterpret_cast<uchar *>(out.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // Writes alpha, red, green, blue on any processor: 0xFF3366CC becomes FF 33 66 CC.
            qToBigEndian(row[x], dest);
            dest += 4;
        }
    }
    return out;
}

QImage StatusNotifierPixmap::toImage() const
{
    // Sizes read from the bus may not match the data. Too few bytes give a null image, since the
    // loop would read past the end; surplus bytes are ignored.
    if (width <= 0 || height <= 0 || bytes.size() < qsizetype(width) * height * 4)
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    const auto *source = reinterpret_cast<const uchar *>(bytes.constData());
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = qFromBigEndian<quint32>(source);
            source += 4;
        }
    }
    return image;
}

QDBusArgument &operator<<(QDBusArgument &arg, const StatusNotifierPixmap &pixmap)
{
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.bytes;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, StatusNotifierPixmap &pixmap)
{
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.bytes;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const StatusNotifierToolTip &tip)
{
    arg.beginStructure();
    arg << tip.iconName << tip.pixmaps << tip.title << tip.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, StatusNotifierToolTip &tip)
{
    arg.beginStructure();
    arg >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    arg.endStructure();
    return arg;
}

void registerStatusNotifierTypes()
{
    // The static initialiser runs on the first call only, so repeated calls are harmless.
    static const bool once = [] {
        qDBusRegisterMetaType<StatusNotifierPixmap>();
        qDBusRegisterMetaType<StatusNotifierPixmapList>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace Platform
