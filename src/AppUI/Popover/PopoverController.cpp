#include "AppUI/Popover/PopoverController.h"

#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Popover/PopoverPlacement.h"
#include "AppUI/Popover/PopoverView.h"
#include "Persistence/UserDefaults.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>

namespace AppUI {

PopoverController::PopoverController(PopoverModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_popup(new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint))
    , m_popupView(new PopoverView(model, m_popup))
{
    m_popup->setObjectName(QStringLiteral("popoverWindow"));
    m_popup->setWindowTitle(QStringLiteral("Tallybird"));
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_popupView);
    m_popup->installEventFilter(this);

    const QPointer<PopoverController> self(this);
    model->onDetach = [self] {
        if (self)
            self->detach();
    };
}

PopoverController::~PopoverController()
{
    delete m_popup;
    delete m_window;
}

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
    return m_popup->isVisible() || (m_window && m_window->isVisible());
}

void PopoverController::toggle(std::optional<QRect> anchor)
{
    if (m_window && m_window->isVisible()) {
        m_window->raise();
        if (onOpen)
            onOpen();
        return;
    }
    if (m_popup->isVisible()) {
        close();
        return;
    }
    open(anchor);
}

void PopoverController::trayClicked(std::optional<QRect> anchor)
{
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
    if (m_popup->isVisible())
        return;
    open(anchor);
}

void PopoverController::open(std::optional<QRect> anchor)
{
    m_outsideClosedAt.reset();
    if (anchor)
        m_lastAnchor = anchor;
    if (onOpen)
        onOpen();

    QScreen *screen = nullptr;
    QRect where;
    if (m_lastAnchor) {
        where = *m_lastAnchor;
        screen = QGuiApplication::screenAt(where.center());
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!m_lastAnchor && screen) {
        const QRect available = screen->availableGeometry();
        where = QRect(available.right(), available.top(), 1, 1);
    }

    m_popupView->render();
    m_popup->adjustSize();
    if (screen)
        m_popup->setGeometry(PopoverPlacement::place(where, m_popup->size(), screen->geometry(),
                                                     screen->availableGeometry()));
    m_popup->show();
    m_popup->activateWindow();
}

void PopoverController::close()
{
    if (!m_popup->isVisible())
        return;
    m_closing = true;
    m_popup->hide();
    m_closing = false;
}

void PopoverController::detach()
{
    std::optional<QPoint> topLeft;
    if (m_popup->isVisible())
        topLeft = m_popup->geometry().topLeft();
    close();

    const bool fresh = !m_window;
    QWidget *window = m_window ? m_window : makeWindow();
    if (topLeft) {
        window->move(*topLeft);
    } else if (fresh && !Persistence::UserDefaults::open()->contains(QLatin1String(geometryKey))) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            window->layout()->activate();
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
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
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 14, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_windowView);
    layout->addStretch(1);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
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
        if (event->type() == QEvent::Hide && !m_closing)
            m_outsideClosedAt = nowMs();
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape || (isToggleKey && isToggleKey(*key))) {
                close();
                return true;
            }
        }
    } else if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Close:
            saveWindowGeometry();
            if (m_model)
                m_model->setDetached(false);
            break;
        case QEvent::Move:
        case QEvent::Resize:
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
