#pragma once

#include <QIcon>
#include <QObject>

class QWidget;

namespace AppUI {

// Gives the application's icon to each real window (main windows, dialogs,
// tool windows) as it is first shown, at the sizes a window manager draws
// (up to 64 px). Tray icon windows, menus, pop-ups and tool tips get none:
// every icon size a window holds is sent to the X server with it, and a
// tray slot never shows it. Nothing is read or decoded before the first
// such window appears.
class WindowIcons final : public QObject {
    Q_OBJECT
public:
    // Watches every widget of the application; lives as long as its parent.
    explicit WindowIcons(QObject *parent = nullptr);

    // Whether `widget` is a window that carries the application's icon.
    static bool wantsIcon(const QWidget &widget);
    // The icon windows are given (made on first use).
    static const QIcon &icon();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace AppUI
