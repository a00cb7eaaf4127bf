#include "Platform/Gui/TrayStatusItem.h"

#include "Platform/Gui/TrayStatusBar.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>

namespace Platform {

TrayStatusItem::TrayStatusItem(const QString &autosaveName, TrayStatusBar *bar)
    : m_autosaveName(autosaveName), m_bar(bar)
{
    m_tray = new QSystemTrayIcon(this);
    m_contextMenu = new QMenu();
    m_popupMenu = new QMenu();
    connect(m_contextMenu, &QMenu::aboutToShow, this, [this] { refreshMenu(); });
    connect(m_popupMenu, &QMenu::aboutToShow, this, [this] {
        if (m_popupModel) {
            m_popupModel->rebuild();
            fillMenu(*m_popupMenu, *m_popupModel);
        }
    });
    connect(m_tray, &QSystemTrayIcon::activated, this, &TrayStatusItem::onActivated);
}

TrayStatusItem::~TrayStatusItem()
{
    m_tray->hide();
    delete m_contextMenu;
    delete m_popupMenu;
}

void TrayStatusItem::setImage(const StatusImage &image)
{
    m_image = image;
    refreshIcon();
}

void TrayStatusItem::refreshIcon()
{
    if (m_image.isNull())
        return;
    QImage pixels = m_image.render(TrayStatusBar::devicePixelRatio());
    if (m_image.isTemplate)
        pixels = recolourTemplate(pixels, appearance() == Appearance::dark);
    m_shown = pixels;
    // Handed over as plain pixels: a QIcon asked for a square size would
    // otherwise crop a wide high-ratio pixmap instead of shrinking it.
    QImage plain = pixels;
    plain.setDevicePixelRatio(1.0);
    m_tray->setIcon(QIcon(QPixmap::fromImage(plain)));
    if (!m_tray->isVisible())
        m_tray->show();
}

void TrayStatusItem::setToolTip(const QString &text)
{
    m_toolTip = text;
    m_tray->setToolTip(text.toHtmlEscaped());
}

void TrayStatusItem::setMenu(std::shared_ptr<MenuModel> menu)
{
    m_menu = std::move(menu);
    refreshMenu();
    m_tray->setContextMenu(m_menu ? m_contextMenu : nullptr);
}

void TrayStatusItem::refreshMenu()
{
    if (!m_menu) {
        m_contextMenu->clear();
        return;
    }
    m_menu->rebuild();
    fillMenu(*m_contextMenu, *m_menu);
}

void TrayStatusItem::popUpMenu(std::shared_ptr<MenuModel> menu)
{
    if (!menu)
        return;
    m_popupModel = std::move(menu);
    m_popupModel->rebuild();
    fillMenu(*m_popupMenu, *m_popupModel);
    m_popupMenu->popup(QCursor::pos());
}

std::optional<QRect> TrayStatusItem::anchor() const
{
    const QRect geometry = m_tray->geometry();
    if (!geometry.isEmpty())
        return geometry;
    return m_lastClick;
}

Appearance TrayStatusItem::appearance() const
{
    return m_bar ? m_bar->appearance() : Appearance::light;
}

void TrayStatusItem::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return; // Context: the host shows the context menu itself.
    m_lastClick = QRect(QCursor::pos(), QSize(1, 1));
    if (m_bar) {
        if (const auto where = anchor())
            m_bar->noteAnchor(*where);
    }
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    if (m_routesClicks) {
        Q_EMIT clicked(modifiers);
        return;
    }
    if (m_menu)
        popUpMenu(m_menu);
}

} // namespace Platform
