/*
 * Owns the tray items and tells them when their surroundings change. The constructor records
 * whether the session bus and a watcher are there, which new items read to pick their icon kind,
 * and later owner changes arrive in watcherChanged(). Screen changes are passed on as
 * screensChanged(), while a new appearance goes straight to the items.
 */
#include "Platform/Gui/TrayStatusBar.h"

#include "Platform/Gui/TrayStatusItem.h"

#include "Platform/Gui/StatusNotifierItem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <algorithm>

namespace Platform {

TrayStatusBar::TrayStatusBar(QObject *parent) : StatusBar(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_sessionBus = bus.isConnected();
    // Everything here needs a live connection, as interface() is null without one. A failed query
    // yields false, the same as no watcher.
    if (m_sessionBus) {
        // A question to the bus itself, never to a host.
        m_watcher = bus.interface()->isServiceRegistered(StatusNotifierItem::watcherService).value();
        auto *watcher = new QDBusServiceWatcher(StatusNotifierItem::watcherService, bus,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        // An empty new owner means the name was released. A direct handover from one owner to
        // another reports present again, which is harmless because dropTrayIcon() does nothing the
        // second time.
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &, const QString &, const QString &owner) { watcherChanged(!owner.isEmpty()); });
    }
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        Q_EMIT screensChanged();
    });
    connect(app, &QGuiApplication::screenRemoved, this, &StatusBar::screensChanged);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &StatusBar::screensChanged);
    // Covers the screens that exist already; later ones come through screenAdded.
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
}

void TrayStatusBar::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &StatusBar::screensChanged);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &StatusBar::screensChanged);
    connect(screen, &QScreen::physicalDotsPerInchChanged, this, &StatusBar::screensChanged);
}

void TrayStatusBar::watcherChanged(bool present)
{
    m_watcher = present;
    if (!present)
        return; // The items wait for the next watcher (a restarting panel).
    for (TrayStatusItem *item : std::as_const(m_items))
        item->dropTrayIcon();
}

bool TrayStatusBar::hasHost() const
{
    // Without a watcher, Qt's own check looks for an XEmbed tray only.
    return m_watcher || QSystemTrayIcon::isSystemTrayAvailable();
}

StatusItem *TrayStatusBar::createItem(const QString &autosaveName)
{
    auto *item = new TrayStatusItem(autosaveName, this);
    // The item's constructor is given no parent, so this is what makes the bar delete it.
    item->setParent(this);
    m_items.append(item);
    return item;
}

void TrayStatusBar::removeItem(StatusItem *item)
{
    auto *tray = qobject_cast<TrayStatusItem *>(item);
    // Null, an item of another kind and one removed before all stop here, so no item is scheduled
    // for deletion twice.
    if (!tray || !m_items.removeOne(tray))
        return;
    tray->dropTrayIcon();
    // Deferred, so an item may be removed from a handler of its own signal.
    tray->deleteLater();
}

Appearance TrayStatusBar::appearance() const
{
    if (m_appearance)
        return *m_appearance;
    return appearanceOf(QGuiApplication::palette());
}

void TrayStatusBar::setAppearance(Appearance appearance)
{
    // Until an appearance is set the optional is empty and equals nothing, so the first call
    // redraws even if the palette already gave the same result.
    if (m_appearance == appearance)
        return;
    m_appearance = appearance;
    for (TrayStatusItem *item : std::as_const(m_items)) {
        item->refreshIcon();
        Q_EMIT item->appearanceChanged();
    }
}

qreal TrayStatusBar::devicePixelRatio()
{
    // Screens at 1.0 and 1.5 give 2.0; adding one at 3.0 gives 3.0.
    qreal ratio = 2.0;
    for (const QScreen *screen : QGuiApplication::screens())
        ratio = std::max(ratio, screen->devicePixelRatio());
    return ratio;
}

std::optional<QRect> TrayStatusBar::lastAnchor() const
{
    if (m_lastAnchor)
        return m_lastAnchor;
    if (!hasHost())
        return std::nullopt;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect geometry = screen->geometry();
        // A 1920 by 1080 screen at the origin gives a 1 by 1 rectangle at (1919, 0).
        return QRect(geometry.topRight(), QSize(1, 1));
    }
    return std::nullopt;
}

} // namespace Platform
