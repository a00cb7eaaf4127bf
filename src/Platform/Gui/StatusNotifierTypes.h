#pragma once
// The structures of the org.kde.StatusNotifierItem interface, marshalled
// for QtDBus. registerStatusNotifierTypes() must run before an item is
// exported or read.

#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>

namespace Platform {

// (iiay): ARGB32 pixels in network byte order, row by row.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;

    static StatusNotifierPixmap fromImage(const QImage &image);
    QImage toImage() const;
};
using StatusNotifierPixmapList = QList<StatusNotifierPixmap>;

// (sa(iiay)ss): icon name, pixmaps, title, text.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmapList pixmaps;
    QString title;
    QString text;
};

QDBusArgument &operator<<(QDBusArgument &arg, const StatusNotifierPixmap &pixmap);
const QDBusArgument &operator>>(const QDBusArgument &arg, StatusNotifierPixmap &pixmap);
QDBusArgument &operator<<(QDBusArgument &arg, const StatusNotifierToolTip &tip);
const QDBusArgument &operator>>(const QDBusArgument &arg, StatusNotifierToolTip &tip);

void registerStatusNotifierTypes();

} // namespace Platform

Q_DECLARE_METATYPE(Platform::StatusNotifierPixmap)
Q_DECLARE_METATYPE(Platform::StatusNotifierToolTip)
