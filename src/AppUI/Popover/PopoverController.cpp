/*
 * Opens, places and closes the popover, and moves the dashboard into a detached window on request.
 * Requests enter through toggle(), trayClicked(), show() and detach(), which look at the detached
 * window before the popover. open() renews the content, fits and places the window, then shows it.
 * eventFilter() watches both windows and turns resizes, focus changes, keys and closes into
 * placing, closing or saving. Three flags and the time of the last outside close tell it whether
 * an event was caused here or came from outside.
 */
#include "AppUI/Popover/PopoverController.h"

#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Popover/PopoverPlacement.h"
#include "AppUI/Popover/PopoverView.h"
#include "AppUI/Widgets/WindowPutBack.h"
#include "Persistence/UserDefaults.h"

#include "UsageCore/Log.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace AppUI {

namespace {

// The popup case leaves the switch for the last return, which also answers for a value outside the
// enum.
Qt::WindowFlags popupFlags(PopoverController::WindowKind kind)
{
    switch (kind) {
    case PopoverController::WindowKind::popup:
        break;
    case PopoverController::WindowKind::focusWindow:
        // A managed window, which the window manager places where asked and
        // gives the focus (a utility window it would place itself).
        return Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    // Position is left to the compositor, so place() only limits the height of this kind and never
    // moves it.
    case PopoverController::WindowKind::compositorPlaced:
        return Qt::Tool | Qt::FramelessWindowHint;
    }
    return Qt::Popup | Qt::FramelessWindowHint;
}

QString describe(PopoverController::WindowKind kind)
{
    switch (kind) {
    case PopoverController::WindowKind::popup:
        break;
    case PopoverController::WindowKind::focusWindow:
        return QStringLiteral("a focus-taking window under its item, closed by Escape and by losing the focus");
    case PopoverController::WindowKind::compositorPlaced:
        return QStringLiteral("a focus-taking window placed by the compositor, closed by Escape and by losing the focus");
    }
    return QStringLiteral("a popup under its item");
}

} // namespace

PopoverController::WindowKind PopoverController::windowKindFor(Platform::DisplaySession::Kind session)
{
    switch (session) {
    case Platform::DisplaySession::Kind::xwayland:
        return WindowKind::focusWindow;
    case Platform::DisplaySession::Kind::wayland:
        return WindowKind::compositorPlaced;
    case Platform::DisplaySession::Kind::x11:
    case Platform::DisplaySession::Kind::other:
        break;
    }
    return WindowKind::popup;
}

PopoverController::PopoverController(PopoverModel *model, QObject *parent)
    : PopoverController(model, windowKindFor(Platform::DisplaySession::current()), parent)
{
    // Logged here and not in the constructor this one delegates to, so passing a kind directly
    // logs nothing. m_kind is already set when this body runs.
    qCInfo(UsageCore::lcApp).noquote()
        << QStringLiteral("Popover for a %1 session: %2")
               .arg(Platform::DisplaySession::name(Platform::DisplaySession::current()), describe(m_kind));
}

PopoverController::PopoverController(PopoverModel *model, WindowKind kind, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_kind(kind)
{
    // The callback stays in the model after this controller is gone. The guarded pointer then
    // reads null and a detach request does nothing.
    const QPointer<PopoverController> self(this);
    model->onDetach = [self] {
        if (self)
            self->detach();
    };
}

// Both windows are made without a parent, so nothing else deletes them through Qt's ownership.
// Their views and layouts go with them as children; a window not yet made is null, which delete
// accepts.
PopoverController::~PopoverController()
{
    delete m_popup;
    delete m_window;
}

void PopoverController::makePopup() const
{
    // Made when first needed: the popover's widgets cost start-up time and
    // memory, and many runs never open it.
    if (m_popup)
        return;
    m_popup = new QWidget(nullptr, popupFlags(m_kind));
    m_popupView = new PopoverView(m_model, m_popup);
    m_popup->setObjectName(QStringLiteral("popoverWindow"));
    m_popup->setWindowTitle(QStringLiteral("Tallybird"));
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows its content's size hint and cannot be resized by hand. A change of
    // content therefore arrives in eventFilter() as a Resize, which places the window again.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_popupView);
    // An unchanged later open puts the window's last picture back whole.
    // Its filter comes first (before any other sees an event, last).
    m_popupPutBack = new WindowPutBack(m_popup);
    connect(m_popupView, &PopoverView::rendered, m_popupPutBack, &WindowPutBack::invalidate);
    // The cast is needed because the const getters make the window on demand, while a filter has
    // to be a non-const object.
    m_popup->installEventFilter(const_cast<PopoverController *>(this));
}

QWidget *PopoverController::popupWindow() const
{
    makePopup();
    return m_popup;
}

PopoverView *PopoverController::popupView() const
{
    makePopup();
    return m_popupView;
}

WindowPutBack *PopoverController::popupPutBack() const
{
    makePopup();
    return m_popupPutBack;
}

bool PopoverController::isPopupVisible() const
{
    return m_popup && m_popup->isVisible();
}

// Only differences between two results mean anything: the built-in timer starts at the first call,
// so it counts from there and not from a date.
qint64 PopoverController::nowMs() const
{
    if (steadyMilliseconds)
        return steadyMilliseconds();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

bool PopoverController::isShown() const
{
    return isPopupVisible() || (m_window && m_window->isVisible());
}

// A visible detached window wins, so the popover does not open beside it. onOpen runs for fronting
// too, but not when the toggle closes the popover.
void PopoverController::toggle(std::optional<QRect> anchor)
{
    if (m_window && m_window->isVisible()) {
        m_window->raise();
        if (onOpen)
            onOpen();
        return;
    }
    if (isPopupVisible()) {
        close();
        return;
    }
    open(anchor);
}

void PopoverController::trayClicked(std::optional<QRect> anchor)
{
    // For example, after an outside close at 1000 a click at 1250 is ignored (250 < 300), while
    // one at 1300 opens the popover.
    const bool closingClick = !isShown() && m_outsideClosedAt && nowMs() - *m_outsideClosedAt < closingClickWindow;
    if (closingClick) {
        // The tray click that closed the popover from outside arrives after
        // the close; it must not open it again.
        m_outsideClosedAt.reset();
        return;
    }
    toggle(anchor);
}

void PopoverController::show(std::optional<QRect> anchor)
{
    if (m_window && m_window->isVisible()) {
        m_window->raise();
        if (onOpen)
            onOpen();
        return;
    }
    if (isPopupVisible()) {
        // Shown already: to the front, with the focus where it takes it.
        if (m_kind != WindowKind::popup) {
            m_popup->raise();
            m_popup->activateWindow();
        }
        return;
    }
    open(anchor);
}

// An anchor whose centre is no longer on a screen, as after a monitor is unplugged, falls back to
// the primary screen. The result is null when there is no screen at all.
QScreen *PopoverController::anchorScreen() const
{
    QScreen *screen = m_lastAnchor ? QGuiApplication::screenAt(m_lastAnchor->center()) : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

void PopoverController::open(std::optional<QRect> anchor)
{
    // Any opening ends the wait for a closing click, so a time left from an earlier close cannot
    // swallow a later one.
    m_outsideClosedAt.reset();
    if (anchor)
        m_lastAnchor = anchor;
    if (onOpen)
        onOpen();

    // The order matters: the content is renewed first because its size decides the placing, and
    // placing comes before showing so that the window does not appear in one spot and jump to
    // another.
    makePopup();
    m_popupView->bringUpToDate();
    place();
    // Cleared for each opening. A deactivation that arrives before the window was first active
    // then does not close it.
    m_hadFocus = false;
    m_popupPutBack->show();
    if (m_kind != WindowKind::popup)
        m_popup->raise();
    m_popup->activateWindow();
}

void PopoverController::place()
{
    // Without a screen there is no area to fit into, so the window only takes its content's size.
    QScreen *screen = anchorScreen();
    if (!screen) {
        m_popup->adjustSize();
        return;
    }
    const QRect available = screen->availableGeometry();
    // Without an anchor on a screen: the screen's top-right corner.
    QRect where(available.right(), available.top(), 1, 1);
    if (m_lastAnchor && QGuiApplication::screenAt(m_lastAnchor->center()))
        where = *m_lastAnchor;

    // Placing resizes the window, which would ask for placing again.
    m_placing = true;
    if (m_kind == WindowKind::compositorPlaced) {
        // Wherever the compositor puts it: no taller than the available area.
        m_popupView->setHeightLimit(available.height());
        m_popup->adjustSize();
    } else {
        // The height limit must be set before adjustSize(), and the position worked out after it,
        // because place() needs the final size.
        m_popupView->setHeightLimit(PopoverPlacement::room(where, screen->geometry(), available));
        m_popup->adjustSize();
        const QRect placed = PopoverPlacement::place(where, m_popup->size(), screen->geometry(), available);
        if (m_popup->pos() != placed.topLeft())
            m_popup->move(placed.topLeft());
    }
    m_placing = false;
}

void PopoverController::closeFromOutside()
{
    // The focus may have come back meanwhile (a window of ours that took it
    // for a moment).
    if (!isPopupVisible() || m_popup->isActiveWindow())
        return;
    // close() marks its Hide event as the controller's own, so the filter does not note the time.
    // It is noted here instead, for trayClicked() to recognise the click that took the focus.
    close();
    m_outsideClosedAt = nowMs();
}

void PopoverController::close()
{
    if (!isPopupVisible())
        return;
    // hide() delivers the Hide event before it returns. The flag tells the filter that this is not
    // an outside close, so a tray click right after Escape or a toggle still opens the popover.
    m_closing = true;
    m_popupPutBack->aboutToHide();
    m_popup->hide();
    m_closing = false;
}

void PopoverController::detach()
{
    // Read before close(), since afterwards the popover no longer counts as visible and its place
    // would not be taken over.
    std::optional<QPoint> topLeft;
    if (isPopupVisible())
        topLeft = m_popup->geometry().topLeft();
    close();

    const bool fresh = !m_window;
    QWidget *window = m_window ? m_window : makeWindow();
    // A visible popover's corner overrides saved geometry. Otherwise a reused window stays where
    // it was, and a new one is centred only if no geometry was stored. makeWindow() stores none,
    // as the window is still hidden.
    if (topLeft) {
        window->move(*topLeft);
    } else if (fresh && !Persistence::UserDefaults::open()->contains(QLatin1String(geometryKey))) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            // Settles the layout's minimum size first, so the centring uses the size the window
            // will really have.
            window->layout()->activate();
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    // Set before the window is shown, so listeners to the model already see the detached state
    // when it appears.
    if (m_model)
        m_model->setDetached(true);
    window->show();
    window->raise();
    if (onOpen)
        onOpen();
}

QWidget *PopoverController::makeWindow()
{
    m_window = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    m_window->setObjectName(QStringLiteral("detachedWindow"));
    m_window->setWindowTitle(QStringLiteral("Tallybird"));
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_windowView = new PopoverView(m_model, m_window);
    // Widening the window widens the dashboard.
    m_windowView->setFollowsWidth(true);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 14, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_windowView);
    layout->addStretch(1);
    // The content sets the smallest size, but the user may make the window larger; the stretch
    // below the view takes spare height.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // The size for a first run; stored geometry, when there is any, replaces it.
    m_window->resize(340, 400);
    const QByteArray saved = Persistence::UserDefaults::open()->value(QLatin1String(geometryKey)).toByteArray();
    if (!saved.isEmpty())
        m_window->restoreGeometry(saved);
    m_window->installEventFilter(this);
    return m_window;
}

void PopoverController::saveWindowGeometry()
{
    if (!m_window)
        return;
    Persistence::UserDefaults::open()->setValue(QLatin1String(geometryKey), m_window->saveGeometry());
}

bool PopoverController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popup) {
        // A Hide that close() did not cause means something else closed the popover, such as Qt on
        // a click outside a popup.
        if (event->type() == QEvent::Hide && !m_closing)
            m_outsideClosedAt = nowMs();
        if (event->type() == QEvent::Resize && isPopupVisible() && !m_placing) {
            // Grown or shrunk while shown: placed again, within the room.
            place();
        }
        // A Qt::Popup is closed by Qt itself. The other kinds close here, through the event loop
        // and not at once, so that closeFromOutside() sees where the focus settled.
        if (m_kind != WindowKind::popup) {
            if (event->type() == QEvent::WindowActivate) {
                m_hadFocus = true;
            } else if (event->type() == QEvent::WindowDeactivate && m_hadFocus) {
                // The focus went elsewhere: a click outside or another window.
                QTimer::singleShot(0, this, &PopoverController::closeFromOutside);
            }
        }
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Returning true consumes the key, so nothing behind the filter acts on it after the
            // popover has closed.
            if (key->key() == Qt::Key_Escape || (isToggleKey && isToggleKey(*key))) {
                close();
                return true;
            }
        }
    } else if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Close:
            // Closing only hides the window, which stays in m_window for the next detach().
            // Clearing the model's flag tells the views that the dashboard is no longer detached.
            saveWindowGeometry();
            if (m_model)
                m_model->setDetached(false);
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Moves and resizes of a hidden window come from setting it up, not from the user, and
            // are not stored.
            if (m_window->isVisible())
                saveWindowGeometry();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace AppUI
