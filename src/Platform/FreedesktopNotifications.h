#pragma once

#include "Platform/Notifications.h"

#include <QDBusConnection>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class QDBusServiceWatcher;

namespace Platform {

// Notifications over org.freedesktop.Notifications on the session bus.
//
// Our string ids map to the server's numeric ids: posting an id that is
// still mapped passes the server id as replaces_id, NotificationClosed
// drops the entry, and a new holder of the name forgets them all. Clicks
// ("default" action) count only from the name's current holder and only for
// ids we issued and still map. Every call is asynchronous.
class FreedesktopNotifications final : public Notifications {
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QObject *parent = nullptr);
    // Tests hand in a connection of their own.
    explicit FreedesktopNotifications(const QDBusConnection &bus, QObject *parent = nullptr);
    ~FreedesktopNotifications() override;

    static QString serviceName(); // "org.freedesktop.Notifications"
    static QString objectPath();  // "/org/freedesktop/Notifications"
    static QString appId();       // "com.brackenfold.tallybird"
    // The longest wait for a server's answer.
    static constexpr int callTimeoutMs = 10000;

    QCoro::Task<NotificationPermission> permission() override;
    QCoro::Task<NotificationPostResult> post(NotificationRequest request) override;

    // The server id our id is shown under, if any.
    std::optional<uint> serverId(const QString &id) const;

    // The hints of a request: "desktop-entry", then the sound choice.
    static QVariantMap hints(const NotificationRequest &request);

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

Q_SIGNALS:
    void turnEnded();

private:
    struct Capabilities {
        bool answered = false;
        QString error;
        QString errorName;
        QStringList list;
    };
    QCoro::Task<Capabilities> capabilities();
    QCoro::Task<NotificationPostResult> send(NotificationRequest request);
    void forget(uint serverId);
    void forgetAll();

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    QHash<QString, uint> m_serverIds;
    QHash<uint, QString> m_ourIds;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
};

} // namespace Platform
