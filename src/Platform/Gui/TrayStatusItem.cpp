/*
 * Keeps the state of one item and mirrors it into a StatusNotifierItem, a QSystemTrayIcon or both.
 * Either pointer may be null, so setters store the value first and then update whichever icon
 * exists. Pictures go through refreshIcon() and the menu through refreshMenu(), while left clicks
 * from both kinds of icon meet in primaryClick().
 */
#include "Platform/Gui/TrayStatusItem.h"

#include "Platform/Gui/SquareIconEngine.h"
#include "Platform/Gui/StatusNotifierItem.h"
#include "Platform/Gui/TrayStatusBar.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>

namespace Platform {

TrayStatusItem::TrayStatusItem(const QString &autosaveName, TrayStatusBar *bar)
    : m_autosaveName(autosaveName), m_bar(bar)
{
    // Neither menu has a parent; the destructor deletes them.
    m_contextMenu = new QMenu();
    m_popupMenu = new QMenu();
    connect(m_contextMenu, &QMenu::aboutToShow, this, [this] { refreshMenu(); });
    connect(m_popupMenu, &QMenu::aboutToShow, this, [this] {
        if (m_popupModel) {
            m_popupModel->rebuild();
            fillMenu(*m_popupMenu, *m_popupModel);
        }
    });

    if (bar && bar->hasSessionBus()) {
        m_notifier = new StatusNotifierItem(autosaveName, this);
        // A null point, (0, 0), counts as no position, and the cursor is used instead.
        connect(m_notifier, &StatusNotifierItem::activateRequested, this, [this](QPoint where) {
            primaryClick(where.isNull() ? std::nullopt : std::optional<QPoint>(where));
        });
        connect(m_notifier, &StatusNotifierItem::contextMenuRequested, this, [this](QPoint where) {
            if (m_menu)
                popUpMenuAt(m_menu, where.isNull() ? QCursor::pos() : where);
        });
        updateLeadingItems();
    }
    // With a session bus but no watcher the item has both icons, until a watcher appears and the
    // bar calls dropTrayIcon().
    if (!bar || !bar->hasWatcher())
        makeTrayIcon();
}

TrayStatusItem::~TrayStatusItem()
{
    if (m_tray)
        m_tray->hide();
    delete m_contextMenu;
    delete m_popupMenu;
}

void TrayStatusItem::makeTrayIcon()
{
    // Not shown yet: refreshIcon() does that once there is a picture. The tool tip is escaped so
    // that tags in it appear as written; the notifier gets the text as given.
    m_tray = new QSystemTrayIcon(this);
    m_tray->setContextMenu(m_menu ? m_contextMenu : nullptr);
    m_tray->setToolTip(m_toolTip.toHtmlEscaped());
    connect(m_tray, &QSystemTrayIcon::activated, this, &TrayStatusItem::onActivated);
}

void TrayStatusItem::dropTrayIcon()
{
    if (!m_tray)
        return;
    m_tray->hide();
    m_tray->deleteLater();
    // Cleared at once, though deletion is deferred, so that anchor() and the setters stop using
    // the icon.
    m_tray = nullptr;
}

void TrayStatusItem::setImage(const StatusImage &image)
{
    m_image = image;
    refreshIcon();
}

void TrayStatusItem::refreshIcon()
{
    // A null image leaves the last picture standing, and a tray icon that never had one stays
    // hidden.
    if (m_image.isNull())
        return;
    const bool dark = appearance() == Appearance::dark;
    QImage pixels = m_image.render(TrayStatusBar::devicePixelRatio());
    if (m_image.isTemplate)
        pixels = recolourTemplate(pixels, dark);
    m_shown = pixels;

    // Square pictures drawn once for each size a panel may ask for; a wide
    // image shrunk into a tray slot is unreadable.
    QList<QImage> squares;
    for (int size : StatusNotifierItem::iconSizes())
        squares.append(squareImage(m_image, size, dark));
    if (m_notifier) {
        m_notifier->setIcon(squares);
        m_notifier->setLabel(m_image.label, m_image.labelGuide);
    }
    if (m_tray) {
        QList<QPixmap> pictures;
        for (const QImage &square : std::as_const(squares))
            pictures.append(QPixmap::fromImage(square));
        // The picture must be set before show(), because Qt warns about a tray icon shown without
        // one.
        m_tray->setIcon(SquareIconEngine(pictures).icon());
        if (!m_tray->isVisible())
            m_tray->show();
    }
}

void TrayStatusItem::setToolTip(const QString &text)
{
    m_toolTip = text;
    if (m_tray)
        m_tray->setToolTip(text.toHtmlEscaped());
    if (m_notifier)
        m_notifier->setToolTip(text);
}

void TrayStatusItem::setAccessibilityLabel(const QString &text)
{
    m_accessibilityLabel = text;
    if (m_notifier)
        m_notifier->setAccessibleDescription(text);
}

void TrayStatusItem::setTitle(const QString &title)
{
    m_title = title;
    if (m_notifier)
        m_notifier->setTitle(title);
}

void TrayStatusItem::setMenu(std::shared_ptr<MenuModel> menu)
{
    m_menu = std::move(menu);
    refreshMenu();
    // Without a model the tray icon gets no context menu, rather than an empty one.
    if (m_tray)
        m_tray->setContextMenu(m_menu ? m_contextMenu : nullptr);
}

void TrayStatusItem::setRoutesClicks(bool routes)
{
    m_routesClicks = routes;
    // The leading entries must be in place before the refresh below.
    updateLeadingItems();
    if (m_notifier)
        m_notifier->menuExporter()->refresh(false);
}

void TrayStatusItem::updateLeadingItems()
{
    if (!m_notifier)
        return;
    // Some hosts open the menu on a left click and never call Activate:
    // the menu then offers the primary action itself.
    QList<MenuItem> leading;
    if (m_routesClicks) {
        // The action may outlive this item; the guarded pointer then turns it into a no-op.
        const QPointer<TrayStatusItem> self(this);
        leading.append(MenuItem::withAction(QCoreApplication::translate("Platform", "Show Usage"), QKeySequence(),
                                            [self] {
                                                if (self)
                                                    Q_EMIT self->showRequested();
                                            }));
        leading.append(MenuItem::separator());
    }
    // Also called with an empty list, when clicks are not routed, to replace entries set earlier.
    m_notifier->menuExporter()->setLeadingItems(leading);
}

void TrayStatusItem::refreshMenu()
{
    if (!m_menu) {
        m_contextMenu->clear();
        if (m_notifier) {
            m_notifier->menuExporter()->setModel(nullptr);
            m_notifier->menuExporter()->refresh(false);
        }
        return;
    }
    // The rebuild comes first, since both the QMenu and the exporter take their entries from the
    // model.
    m_menu->rebuild();
    // The QMenu serves the XEmbed icon only; a StatusNotifierItem host
    // reads the exported entries instead.
    if (m_tray)
        fillMenu(*m_contextMenu, *m_menu);
    if (m_notifier) {
        m_notifier->menuExporter()->setModel(m_menu);
        m_notifier->menuExporter()->refresh(false);
    }
}

void TrayStatusItem::popUpMenu(std::shared_ptr<MenuModel> menu)
{
    popUpMenuAt(std::move(menu), QCursor::pos());
}

void TrayStatusItem::popUpMenuAt(std::shared_ptr<MenuModel> menu, const QPoint &where)
{
    if (!menu)
        return;
    // popup() returns while the menu is still open, so the member keeps the model alive, and the
    // aboutToShow handler reads it too.
    m_popupModel = std::move(menu);
    m_popupModel->rebuild();
    fillMenu(*m_popupMenu, *m_popupModel);
    m_popupMenu->popup(where);
}

std::optional<QRect> TrayStatusItem::anchor() const
{
    // A real icon rectangle wins over the last click; before any click, and without a rectangle,
    // the result is empty.
    if (m_tray) {
        const QRect geometry = m_tray->geometry();
        if (!geometry.isEmpty())
            return geometry;
    }
    return m_lastClick;
}

Appearance TrayStatusItem::appearance() const
{
    // The bar pointer clears itself when the bar is destroyed, hence the light fallback.
    return m_bar ? m_bar->appearance() : Appearance::light;
}

void TrayStatusItem::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return; // Context: the host shows the context menu itself.
    primaryClick(std::nullopt);
}

void TrayStatusItem::primaryClick(std::optional<QPoint> where)
{
    // Stored before anchor() is asked, which falls back on it, and noted in the bar before
    // clicked() is emitted, so that a handler already finds the new anchor there.
    m_lastClick = QRect(where.value_or(QCursor::pos()), QSize(1, 1));
    if (m_bar) {
        if (const auto at = anchor())
            m_bar->noteAnchor(*at);
    }
    // Asks the window system for the keys held now; the click did not come as an input event to
    // one of our windows, so the state Qt remembers may be stale.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    if (m_routesClicks) {
        Q_EMIT clicked(modifiers);
        return;
    }
    if (m_menu)
        popUpMenuAt(m_menu, m_lastClick->topLeft());
}

} // namespace Platform
