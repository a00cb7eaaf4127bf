#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include "Platform/Gui/DisplaySession.h"

#include <functional>
#include <optional>

class QKeyEvent;
class QScreen;
class QWidget;

namespace AppUI {

class PopoverModel;
class PopoverView;
class WindowPutBack;

// Owns the dashboard's two windows over one model: the popover, 340 wide;
// and the detached window, a Qt::Tool that stays on top and keeps its
// geometry, made on the first detach and reused afterwards. The popover's
// window is chosen once, by the kind of session (WindowKind). Wherever it
// can be placed it opens under its anchor (above it in the screen's lower
// half) and is placed again whenever its size changes while shown, inside
// the screen's available area and never over the anchor. GUI thread only.
class PopoverController : public QObject {
    Q_OBJECT
public:
    enum class WindowKind {
        // X11: a frameless Qt::Popup, which Qt closes on an outside click.
        popup,
        // Through XWayland, where a popup never gets the keyboard: a
        // frameless window placed like the popup that takes the focus when
        // shown; Escape and losing the focus (a click elsewhere) close it.
        focusWindow,
        // A native Wayland client: a frameless tool window placed where the
        // compositor puts it, taking the focus; Escape and losing the focus
        // close it.
        compositorPlaced,
    };

    // The window kind of this session's kind; logged once.
    explicit PopoverController(PopoverModel *model, QObject *parent = nullptr);
    PopoverController(PopoverModel *model, WindowKind kind, QObject *parent = nullptr);
    ~PopoverController() override;

    static WindowKind windowKindFor(Platform::DisplaySession::Kind session);
    WindowKind windowKind() const { return m_kind; }

    // Fronts the detached window when it is visible; else closes the open
    // popover; else opens it at the anchor (the status item's geometry).
    // Without an anchor the last one is used, else the primary screen's
    // top-right corner.
    void toggle(std::optional<QRect> anchor = std::nullopt);
    // toggle() for a click on the status item. Such a click within 300 ms
    // of an outside-click close is the click that closed the popover (Qt
    // closes it on the press, the tray reports the click after) and is
    // ignored. Hot keys and notification clicks use toggle() or show().
    void trayClicked(std::optional<QRect> anchor = std::nullopt);
    // Opens the popover (or fronts the detached window) whatever it showed.
    void show(std::optional<QRect> anchor = std::nullopt);
    // Closes the popover; never the detached window.
    void close();
    // The popover or the detached window is on screen.
    bool isShown() const;
    // Moves the dashboard into the detached window where the popover was.
    void detach();

    // Called each time the dashboard is brought on screen.
    std::function<void()> onOpen;
    // Tells whether a key press is the popover hot key, which arrives as a
    // key press while the popover holds the keyboard.
    std::function<bool(const QKeyEvent &)> isToggleKey;
    // Milliseconds of a steady clock (tests replace it).
    std::function<qint64()> steadyMilliseconds;

    std::optional<QRect> lastAnchor() const { return m_lastAnchor; }
    // The popover's window and view, made on first use (the first open).
    QWidget *popupWindow() const;
    PopoverView *popupView() const;
    // Puts the popover's kept picture back on unchanged later opens.
    WindowPutBack *popupPutBack() const;
    // Null before the first detach.
    QWidget *detachedWindow() const { return m_window; }
    PopoverView *detachedView() const { return m_windowView; }

    static inline const char *geometryKey = "CountwrenDetachedWindow/geometry";
    // Ignored tray clicks after an outside-click close.
    static constexpr qint64 closingClickWindow = 300;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open(std::optional<QRect> anchor);
    // Fits the popover to the room at its anchor and moves it there.
    void place();
    // Closed by something outside it (a click elsewhere, the focus gone).
    void closeFromOutside();
    QScreen *anchorScreen() const;
    QWidget *makeWindow();
    void saveWindowGeometry();
    qint64 nowMs() const;

    QPointer<PopoverModel> m_model;
    WindowKind m_kind;
    void makePopup() const;
    bool isPopupVisible() const;

    mutable QWidget *m_popup = nullptr;
    mutable PopoverView *m_popupView = nullptr;
    mutable WindowPutBack *m_popupPutBack = nullptr;
    QWidget *m_window = nullptr;
    PopoverView *m_windowView = nullptr;
    std::optional<QRect> m_lastAnchor;
    bool m_closing = false;
    bool m_placing = false;
    // The focus-taking kinds close when the focus goes, once they had it.
    bool m_hadFocus = false;
    std::optional<qint64> m_outsideClosedAt;
};

} // namespace AppUI
