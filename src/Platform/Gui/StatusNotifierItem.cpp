/*
 * Puts one tray item on the session bus and keeps its hosts informed. The constructor opens a
 * connection, exports the item and its menu, claims the bus name and then registers with the
 * watcher; if the connection, the item's export or the name fails, it stops there and the setters
 * merely store values. Each setter that changes something raises a flag and starts m_announce,
 * whose timeout sends everything flagged in one go. In the other direction, Activate() and
 * ContextMenu() return to the host at once and emit the owner's signal on a later turn of the
 * event loop.
 */
#include "Platform/Gui/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QTimer>

#include <utility>

namespace Platform {

namespace {
// Counts from 1 within the process, so that several items get different service and connection
// names.
int nextItemNumber()
{
    static int counter = 0;
    return ++counter;
}
} // namespace

QList<int> StatusNotifierItem::iconSizes()
{
    return {16, 22, 24, 32, 48, 64};
}

StatusNotifierItem::StatusNotifierItem(const QString &id, QObject *parent) : QObject(parent), m_id(id)
{
    // Comes before the export: the properties use custom types, which QtDBus can marshal only once
    // they are registered.
    registerStatusNotifierTypes();
    m_menu = new DBusMenuExporter(this);
    m_announce.setSingleShot(true);
    // Fires once control is back in the event loop. Starting it again while it is pending restarts
    // it, so a burst of setters ends in one announcement.
    m_announce.setInterval(0);
    connect(&m_announce, &QTimer::timeout, this, &StatusNotifierItem::announceChanges);

    const int number = nextItemNumber();
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(number);
    m_connectionName = QStringLiteral("tallybird-status-item-%1").arg(number);
    m_connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!m_connection.isConnected())
        return;
    // Only scriptable slots and signals are exported, which keeps activateRequested() and
    // contextMenuRequested() inside the process.
    if (!m_connection.registerObject(itemPath, this,
                                     QDBusConnection::ExportScriptableSlots
                                         | QDBusConnection::ExportScriptableSignals
                                         | QDBusConnection::ExportAllProperties))
        return;
    m_menu->exportOn(m_connection, menuPath);
    // The name is claimed after both objects are in place, so a host that sees it appear can
    // already read them.
    if (!m_connection.registerService(m_serviceName))
        return;
    m_exported = true;

    // Register now and every time the watcher's name gets a new owner (a
    // restarted panel).
    m_watcher = new QDBusServiceWatcher(watcherService, m_connection,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // An empty new owner means that the watcher has gone and there is nobody to
                // register with.
                if (!newOwner.isEmpty())
                    registerWithWatcher();
            });
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem()
{
    // Runs while m_menu still exists, as child objects are deleted only later, in the QObject
    // destructor.
    if (m_connection.isConnected()) {
        m_menu->unexport();
        m_connection.unregisterObject(itemPath);
        if (m_exported)
            m_connection.unregisterService(m_serviceName);
    }
    // Qt closes a connection only when the last reference to it is dropped, so the member lets go
    // of its own before the name is removed.
    m_connection = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                                       watcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // Sent without waiting: a watcher that refuses leaves nothing to do.
    m_connection.send(call);
}

void StatusNotifierItem::setIcon(const QList<QImage> &images)
{
    StatusNotifierPixmapList pixmaps;
    for (const QImage &image : images)
        pixmaps.append(StatusNotifierPixmap::fromImage(image));
    // Compares the pixel data, so an icon redrawn with the same result wakes no host.
    bool same = pixmaps.size() == m_pixmaps.size();
    for (qsizetype i = 0; same && i < pixmaps.size(); ++i)
        same = pixmaps[i].bytes == m_pixmaps[i].bytes;
    if (same)
        return;
    m_pixmaps = pixmaps;
    m_iconChanged = true;
    m_announce.start();
}

void StatusNotifierItem::setAccessibleDescription(const QString &text)
{
    if (text == m_accessibleDescription)
        return;
    m_accessibleDescription = text;
    // Shares the icon's flag, so a new description alone also sends NewIcon.
    m_iconChanged = true;
    m_announce.start();
}

StatusNotifierToolTip StatusNotifierItem::toolTip() const
{
    return {QString(), {}, m_title.toHtmlEscaped(), m_toolTip.toHtmlEscaped()};
}

void StatusNotifierItem::setToolTip(const QString &text)
{
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    m_toolTipChanged = true;
    m_announce.start();
}

void StatusNotifierItem::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    m_titleChanged = true;
    // The tool tip carries the title too.
    m_toolTipChanged = true;
    m_announce.start();
}

void StatusNotifierItem::setLabel(const QString &label, const QString &guide)
{
    if (label == m_label && guide == m_labelGuide)
        return;
    m_label = label;
    m_labelGuide = guide;
    m_labelChanged = true;
    m_announce.start();
}

void StatusNotifierItem::announceChanges()
{
    // The flags are cleared before anything is emitted: a setter called from a connected slot
    // raises its flag anew and gets another round instead of being lost.
    const bool icon = std::exchange(m_iconChanged, false);
    const bool toolTip = std::exchange(m_toolTipChanged, false);
    const bool title = std::exchange(m_titleChanged, false);
    const bool label = std::exchange(m_labelChanged, false);
    if (icon)
        Q_EMIT NewIcon();
    if (toolTip)
        Q_EMIT NewToolTip();
    if (label)
        Q_EMIT XAyatanaNewLabel(m_label, m_labelGuide);
    // QtDBus does not send PropertiesChanged by itself, so it is built by hand with only the
    // changed values. A new title alone thus sends NewToolTip, then PropertiesChanged with Title,
    // then NewTitle.
    if ((label || title || icon) && m_exported) {
        QVariantMap changed;
        if (label) {
            changed.insert(QStringLiteral("XAyatanaLabel"), m_label);
            changed.insert(QStringLiteral("XAyatanaLabelGuide"), m_labelGuide);
        }
        if (title)
            changed.insert(QStringLiteral("Title"), m_title);
        if (icon)
            changed.insert(QStringLiteral("IconAccessibleDesc"), m_accessibleDescription);
        QDBusMessage message = QDBusMessage::createSignal(itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("PropertiesChanged"));
        // The last argument lists properties invalidated without a value; here there are none.
        message << QStringLiteral("org.kde.StatusNotifierItem") << changed << QStringList();
        m_connection.send(message);
    }
    // Some hosts re-read the label only on NewTitle (or NewIcon).
    if (label || title)
        Q_EMIT NewTitle();
}

void StatusNotifierItem::Activate(int x, int y)
{
    // Answered first: what the click opens may start a nested loop.
    const QPoint where(x, y);
    // With `this` as context, the pending call is dropped if the item is deleted first.
    QTimer::singleShot(0, this, [this, where] { Q_EMIT activateRequested(where); });
}

// Does nothing, but stays exported so that a host calling it gets a normal reply and not an
// unknown-method error.
void StatusNotifierItem::SecondaryActivate(int, int) {}

void StatusNotifierItem::XAyatanaSecondaryActivate(uint) {}

void StatusNotifierItem::ContextMenu(int x, int y)
{
    const QPoint where(x, y);
    QTimer::singleShot(0, this, [this, where] { Q_EMIT contextMenuRequested(where); });
}

void StatusNotifierItem::Scroll(int, const QString &) {}

} // namespace Platform
