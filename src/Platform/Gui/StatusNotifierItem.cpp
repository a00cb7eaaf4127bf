#include "Platform/Gui/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QTimer>

namespace Platform {

namespace {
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
    registerStatusNotifierTypes();
    m_menu = new DBusMenuExporter(this);

    const int number = nextItemNumber();
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(number);
    m_connectionName = QStringLiteral("tallybird-status-item-%1").arg(number);
    m_connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!m_connection.isConnected())
        return;
    if (!m_connection.registerObject(itemPath, this,
                                     QDBusConnection::ExportScriptableSlots
                                         | QDBusConnection::ExportScriptableSignals
                                         | QDBusConnection::ExportAllProperties))
        return;
    m_menu->exportOn(m_connection, menuPath);
    if (!m_connection.registerService(m_serviceName))
        return;
    m_exported = true;

    // Register now and every time the watcher's name gets a new owner (a
    // restarted panel).
    m_watcher = new QDBusServiceWatcher(watcherService, m_connection,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (!newOwner.isEmpty())
                    registerWithWatcher();
            });
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (m_connection.isConnected()) {
        m_menu->unexport();
        m_connection.unregisterObject(itemPath);
        if (m_exported)
            m_connection.unregisterService(m_serviceName);
    }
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
    bool same = pixmaps.size() == m_pixmaps.size();
    for (qsizetype i = 0; same && i < pixmaps.size(); ++i)
        same = pixmaps[i].bytes == m_pixmaps[i].bytes;
    if (same)
        return;
    m_pixmaps = pixmaps;
    Q_EMIT NewIcon();
}

StatusNotifierToolTip StatusNotifierItem::toolTip() const
{
    return {QString(), {}, title(), m_toolTip};
}

void StatusNotifierItem::setToolTip(const QString &text)
{
    if (text == m_toolTip)
        return;
    m_toolTip = text;
    Q_EMIT NewToolTip();
}

void StatusNotifierItem::setLabel(const QString &label, const QString &guide)
{
    if (label == m_label && guide == m_labelGuide)
        return;
    m_label = label;
    m_labelGuide = guide;
    Q_EMIT XAyatanaNewLabel(m_label, m_labelGuide);
    if (m_exported) {
        QDBusMessage changed = QDBusMessage::createSignal(itemPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("PropertiesChanged"));
        changed << QStringLiteral("org.kde.StatusNotifierItem")
                << QVariantMap{{QStringLiteral("XAyatanaLabel"), m_label},
                               {QStringLiteral("XAyatanaLabelGuide"), m_labelGuide}}
                << QStringList();
        m_connection.send(changed);
    }
    Q_EMIT NewTitle();
}

void StatusNotifierItem::Activate(int x, int y)
{
    // Answered first: what the click opens may start a nested loop.
    const QPoint where(x, y);
    QTimer::singleShot(0, this, [this, where] { Q_EMIT activateRequested(where); });
}

void StatusNotifierItem::SecondaryActivate(int, int) {}

void StatusNotifierItem::XAyatanaSecondaryActivate(uint) {}

void StatusNotifierItem::ContextMenu(int x, int y)
{
    const QPoint where(x, y);
    QTimer::singleShot(0, this, [this, where] { Q_EMIT contextMenuRequested(where); });
}

void StatusNotifierItem::Scroll(int, const QString &) {}

} // namespace Platform
