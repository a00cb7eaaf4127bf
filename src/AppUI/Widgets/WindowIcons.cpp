#include "AppUI/Widgets/WindowIcons.h"

#include "AppUI/Widgets/AppIcon.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace AppUI {

WindowIcons::WindowIcons(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool WindowIcons::wantsIcon(const QWidget &widget)
{
    if (!widget.isWindow() || widget.testAttribute(Qt::WA_SetWindowIcon))
        return false;
    switch (widget.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool:
        break;
    default:
        return false;
    }
    // Qt's XEmbed tray icon is a plain window of its own.
    return !widget.inherits("QSystemTrayIconSys");
}

const QIcon &WindowIcons::icon()
{
    static const QIcon windows = AppIcon::windowIcon();
    return windows;
}

bool WindowIcons::eventFilter(QObject *watched, QEvent *event)
{
    // Show comes before the window is mapped, so the window manager finds
    // the icon already there.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (wantsIcon(*widget))
            widget->setWindowIcon(icon());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace AppUI
