// bench-libs: Qt6::Widgets
// The yardstick for the application's start-up, memory and idle CPU: a Qt
// program that shows one tray icon and does nothing else.
#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(44, 36);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(52, 199, 89));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(4, 8, 36, 20), 4, 4);
    }
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.setToolTip(QStringLiteral("minimal tray"));
    icon.show();
    return QApplication::exec();
}
