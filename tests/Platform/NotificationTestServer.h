/*
 * Lets a test play the desktop's notification service and look at what a client sent. Constructing
 * the server only opens the connection; start() must succeed before clients can reach it. Calls
 * from the bus arrive in the public slots, which share the list of ids currently shown, while
 * signals are built by hand and sent over the same connection.
 */
#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A small notification server for tests: it holds
// org.freedesktop.Notifications on a connection of its own to the test's
// private bus, records every Notify call and emits the server's signals on
// request.
class NotificationTestServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The fields stand in the order of Notify()'s parameters, which fills them by position; change
    // both together.
    struct NotifyCall {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    // Qt keeps connections by name, and an existing name gives back the existing connection. Two
    // servers alive at once therefore need different names, or they would share one and the first
    // destroyed would close it.
    explicit NotificationTestServer(const QString &connectionName = QStringLiteral("notification-test-server"))
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    {
    }
    ~NotificationTestServer() override
    {
        stop();
        QDBusConnection::disconnectFromBus(m_bus.name());
    }

    // Registers the object and takes the name; false when either fails.
    bool start()
    {
        // Only slots are exported, so the emit helpers and start() cannot be called over the bus.
        // The object comes before the name, so a client that sees the name finds the object in
        // place.
        if (!m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots))
            return false;
        return m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    void stop()
    {
        if (!m_bus.isConnected())
            return;
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    // Sends one of the server's signals from this connection.
    void emitActionInvoked(uint id, const QString &actionKey)
    {
        // The id has to stay a uint in the variant, because its type decides the D-Bus signature,
        // here "us".
        sendSignal(m_bus, QStringLiteral("ActionInvoked"), {QVariant::fromValue(id), actionKey});
    }
    // Only sends the signal: the id stays in m_shown, so a later Notify() may still replace it.
    void emitNotificationClosed(uint id, uint reason)
    {
        sendSignal(m_bus, QStringLiteral("NotificationClosed"), {QVariant::fromValue(id), QVariant::fromValue(reason)});
    }

    // The same signal from any connection (one that does not hold the name).
    static void sendSignal(QDBusConnection bus, const QString &name, const QVariantList &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(arguments);
        bus.send(signal);
    }

    // A test can change this list to alter what GetCapabilities() answers.
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    QList<NotifyCall> calls;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }

    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout)
    {
        calls.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        // A shown id is reused, an unknown one is ignored. After a first call returned 1,
        // replacing 1 returns 1 again, while replacing 9 gives the new id 2.
        if (replacesId != 0 && m_shown.contains(replacesId))
            return replacesId;
        // Counting up first makes 1 the lowest id, since 0 means that nothing is replaced.
        const uint id = ++m_lastId;
        m_shown.append(id);
        return id;
    }

    void CloseNotification(uint id)
    {
        // An id that is not shown, or was closed before, sends no signal.
        if (m_shown.removeAll(id) > 0)
            emitNotificationClosed(id, 3);
    }

    // Qt D-Bus sends the return value first and then the non-const reference parameters, so the
    // reply holds four strings.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("NotificationTestServer");
    }

private:
    QDBusConnection m_bus;
    QList<uint> m_shown;
    uint m_lastId = 0;
};
