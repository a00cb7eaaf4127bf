#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

// The application's icon: the logo's gauge in white on a green to blue
// plate, drawn at every size the icon theme holds.
namespace AppUI::AppIcon {

// The sizes in pixels of the drawn PNG files, 16 to 512.
QList<int> sizes();
// ":/AppUI/app-icon/<size>x<size>/apps/com.brackenfold.tallybird.png";
// 0 gives the scalable SVG.
QString path(int size);
// Every size of the icon in one QIcon.
QIcon icon();
// icon().pixmap(size, size), reading only the one file it is drawn from.
QPixmap pixmap(int size);
// The sizes windows are given (a window manager draws none larger).
QList<int> windowSizes();
// The icon at the window sizes only; larger pictures come from the
// installed icon theme, through the desktop entry.
QIcon windowIcon();

} // namespace AppUI::AppIcon
