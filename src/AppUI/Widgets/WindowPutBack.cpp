#include "AppUI/Widgets/WindowPutBack.h"

#include "AppUI/Widgets/WholeWindowShow.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <cstring>

namespace AppUI {

namespace {

// Events the window and its widgets get from being shown, placed and
// activated, which change nothing they paint. Anything else between
// showing and the first repaint (a focus moved in, the pointer entering, a
// style change...) may, and makes that repaint an ordinary one.
bool comesWithShowing(QEvent::Type type)
{
    switch (type) {
    case QEvent::Show:
    case QEvent::ShowToParent:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Create:
    case QEvent::WinIdChange:
    case QEvent::PlatformSurface:
    case QEvent::Expose:
    case QEvent::DynamicPropertyChange:
    case QEvent::ChildPolished:
    case QEvent::Paint:
        return true;
    default:
        return false;
    }
}

// Events the window and its widgets get from being hidden.
bool comesWithHiding(QEvent::Type type)
{
    switch (type) {
    case QEvent::Close:
    case QEvent::Hide:
    case QEvent::HideToParent:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
        return true;
    default:
        return false;
    }
}

// Changes that make what the window's widgets paint differ.
bool changesLooks(QEvent::Type type)
{
    switch (type) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ApplicationLayoutDirectionChange:
    case QEvent::ThemeChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::EnabledChange:
    case QEvent::ContentsRectChange:
        return true;
    default:
        return false;
    }
}

} // namespace

class WindowPutBack::ApplicationWatch final : public QObject {
public:
    explicit ApplicationWatch(WindowPutBack *owner)
        : m_owner(owner)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_owner->applicationEvent(watched, event);
        return false;
    }

private:
    WindowPutBack *m_owner;
};

WindowPutBack::WindowPutBack(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_applicationWatch(std::make_unique<ApplicationWatch>(this))
{
    m_window->installEventFilter(this);
    watchHandle();
}

WindowPutBack::~WindowPutBack()
{
    enableChildren();
    if (m_filteringApplication)
        qApp->removeEventFilter(m_applicationWatch.get());
}

void WindowPutBack::invalidate()
{
    m_frame = QImage();
    if (m_state != State::hidden)
        m_state = State::changed;
    m_mayPutBack = false;
}

void WindowPutBack::watchHandle()
{
    QWindow *handle = m_window->windowHandle();
    if (!handle || handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    handle->installEventFilter(this);
}

bool WindowPutBack::ownWidget(QObject *object) const
{
    if (object == m_window || (m_handle && object == m_handle))
        return true;
    if (!object->isWidgetType())
        return false;
    return static_cast<QWidget *>(object)->window() == m_window;
}

bool WindowPutBack::paintsOwnWidget(QObject *object) const
{
    // The window system's paint events to the window handle ask the widgets
    // to paint; those are what counts.
    return object->isWidgetType() && static_cast<QWidget *>(object)->window() == m_window;
}

bool WindowPutBack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window || (m_handle && watched == m_handle))
        return windowEvent(watched, event);
    return false;
}

void WindowPutBack::applicationEvent(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    switch (m_state) {
    case State::hidden:
        return;
    case State::awaitingRepaint:
        if (!ownWidget(watched) || !comesWithShowing(type)) {
            // Something else ran first and may have changed a widget.
            m_mayPutBack = false;
            m_state = State::changed;
        }
        return;
    case State::repainting:
        // The repaint goes on as long as the window's widgets are painted;
        // the first other event ends it.
        if (type == QEvent::Paint && paintsOwnWidget(watched))
            return;
        settle();
        applicationEvent(watched, event);
        return;
    case State::pristine:
        if (m_readyToHide && ownWidget(watched) && !comesWithHiding(type))
            m_readyToHide = false;
        if (type == QEvent::Paint && paintsOwnWidget(watched))
            m_state = State::changed;
        return;
    case State::changed:
        return;
    }
}

bool WindowPutBack::windowEvent(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool mayRepaint = type == QEvent::UpdateRequest || type == QEvent::Expose
                            || (type == QEvent::Paint && watched == m_handle);
    if (mayRepaint && m_state == State::awaitingRepaint && !m_dispatching) {
        // The first repaint may come with this event: it ends when the
        // event has been handled. This filter is the window's first.
        m_dispatching = true;
        static_cast<QObject *>(watched)->event(event);
        m_dispatching = false;
        if (m_state == State::repainting)
            settle();
        return true;
    }
    switch (type) {
    case QEvent::Show:
        if (watched != m_window || !m_window->isVisible())
            break;
        watchHandle();
        shown();
        break;
    case QEvent::Close:
        if (watched == m_window && m_window->isVisible())
            aboutToHide();
        break;
    case QEvent::Hide:
        if (watched == m_window)
            hidden();
        break;
    case QEvent::Paint:
        // The window's own painting is in the picture put back.
        if (m_state == State::awaitingRepaint && watched == m_window)
            return firstRepaint(event);
        break;
    default:
        if (changesLooks(event->type()) && m_state != State::repainting && m_state != State::awaitingRepaint)
            invalidate();
        break;
    }
    return false;
}

void WindowPutBack::shown()
{
    m_state = State::awaitingRepaint;
    m_mayPutBack = !m_frame.isNull();
    if (!m_filteringApplication) {
        qApp->installEventFilter(m_applicationWatch.get());
        m_filteringApplication = true;
    }
}

void WindowPutBack::show()
{
    WholeWindowShow::show(m_window);
    // Painted while being shown (as Qt does when it may): done.
    if (m_state == State::repainting)
        settle();
}

void WindowPutBack::settle()
{
    enableChildren();
    m_state = State::pristine;
    // The repaint request showing posted finds nothing left to do now;
    // one found pending when the window is hidden was asked for later.
    QCoreApplication::sendPostedEvents(m_window, QEvent::UpdateRequest);
}

void WindowPutBack::aboutToHide()
{
    // Repaints asked for are done while the window can still be painted:
    // any widget painted now makes the picture one a fresh open would not
    // show.
    if (m_state != State::pristine || !m_window->isVisible())
        return;
    QCoreApplication::sendPostedEvents(m_window, QEvent::UpdateRequest);
    m_readyToHide = m_state == State::pristine;
}

void WindowPutBack::hidden()
{
    enableChildren();
    if (m_filteringApplication) {
        qApp->removeEventFilter(m_applicationWatch.get());
        m_filteringApplication = false;
    }
    // Hidden without aboutToHide(), or changed since: not known to be what
    // the window showed last.
    const State state = m_readyToHide ? m_state : State::changed;
    m_readyToHide = false;
    m_state = State::hidden;
    m_mayPutBack = false;
    if (state != State::pristine) {
        m_frame = QImage();
        return;
    }
    if (!m_frame.isNull())
        return; // put back, and nothing changed since
    QBackingStore *store = m_window->backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return;
    const auto *image = static_cast<const QImage *>(device);
    if (image->isNull() || image->size() != m_window->size() * image->devicePixelRatio()
        || image->devicePixelRatio() != m_window->devicePixelRatioF())
        return;
    m_frame = image->copy();
}

bool WindowPutBack::firstRepaint(QEvent *event)
{
    const auto *paint = static_cast<QPaintEvent *>(event);
    if (!paint->region().contains(m_window->rect())) {
        // A part only: whatever happens next, this open is no longer known.
        m_state = State::changed;
        m_frame = QImage();
        return false;
    }
    m_state = State::repainting;
    if (!m_mayPutBack || !putBack()) {
        m_mayPutBack = false;
        m_frame = QImage();
        return false;
    }
    ++m_putBacks;
    // Qt paints the children after the window itself; disabled, they are
    // skipped in this repaint.
    const QList<QWidget *> children = m_window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (child->isWindow() || child->isHidden() || child->testAttribute(Qt::WA_UpdatesDisabled))
            continue;
        child->setAttribute(Qt::WA_UpdatesDisabled, true);
        m_disabled.append(child);
    }
    return true;
}

bool WindowPutBack::putBack()
{
    QBackingStore *store = m_window->backingStore();
    QPaintDevice *device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    QPainter painter(m_window);
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || engine->paintDevice() != device)
        return false;
    const auto *image = static_cast<const QImage *>(device);
    if (image->size() != m_frame.size() || image->format() != m_frame.format()
        || image->devicePixelRatio() != m_frame.devicePixelRatio()
        || m_frame.devicePixelRatio() != m_window->devicePixelRatioF()
        || painter.deviceTransform().type() > QTransform::TxScale || painter.deviceTransform().dx() != 0
        || painter.deviceTransform().dy() != 0 || image->bytesPerLine() != m_frame.bytesPerLine())
        return false;
    painter.end();
    // Same size and layout: a copy of the bytes, the cheapest way there is
    // (a painter's drawImage() takes several times as long). Written where
    // the paint engine paints, without detaching the image from it.
    std::memcpy(const_cast<uchar *>(image->constBits()), m_frame.constBits(), size_t(m_frame.sizeInBytes()));
    return true;
}

void WindowPutBack::enableChildren()
{
    for (const QPointer<QWidget> &child : std::as_const(m_disabled)) {
        if (child)
            child->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    m_disabled.clear();
}

} // namespace AppUI
