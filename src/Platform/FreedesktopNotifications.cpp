/*
 * Sends notification requests to the session bus server and turns its signals back into
 * activated() with the caller's own string ids. A post waits for its turn, asks the server for its
 * capabilities, sends Notify and stores the returned number in two hashes that mirror each other,
 * m_serverIds and m_ourIds. The signal slots look numbers up there, and a change of the name's
 * owner empties both. post() and send() hold a QPointer to the object, because it may be gone
 * after a co_await.
 */
#include "Platform/FreedesktopNotifications.h"

#include "Platform/Sounds.h"
#include "Platform/Tr.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QPointer>

#include <QCoroDBusPendingCall>
#include <QCoroSignal>

namespace Platform {

namespace {

const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// Errors that mean nobody holds the name and nobody can be started for it
// (a server that is installed but fails to start counts as none).
bool meansNoServer(const QString &errorName)
{
    // permission() turns these into denied; other errors, such as a call that timed out, become
    // unknown.
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || errorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))
        || errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

QString errorText(const QDBusMessage &reply)
{
    if (reply.errorMessage().isEmpty())
        return reply.errorName();
    return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QObject *parent)
    : FreedesktopNotifications(QDBusConnection::sessionBus(), parent)
{
}

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : Notifications(parent), m_bus(bus)
{
    // Without a bus m_watcher stays null and no signal arrives; capabilities() then reports the
    // missing bus without making a call.
    if (!m_bus.isConnected())
        return;
    // With the service name given, only signals of the name's current holder
    // reach us; a new holder knows nothing of the ids we were given.
    m_bus.connect(serviceName(), objectPath(), notificationsInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(serviceName(), objectPath(), notificationsInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
    m_watcher = new QDBusServiceWatcher(serviceName(), m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    // This also runs when the name loses its holder, so the next post of a known id starts with
    // replaces_id 0.
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { forgetAll(); });
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

QString FreedesktopNotifications::serviceName()
{
    return QStringLiteral("org.freedesktop.Notifications");
}

QString FreedesktopNotifications::objectPath()
{
    return QStringLiteral("/org/freedesktop/Notifications");
}

QString FreedesktopNotifications::appId()
{
    return QStringLiteral("com.brackenfold.tallybird");
}

std::optional<uint> FreedesktopNotifications::serverId(const QString &id) const
{
    const auto it = m_serverIds.constFind(id);
    if (it == m_serverIds.constEnd())
        return std::nullopt;
    return *it;
}

QVariantMap FreedesktopNotifications::hints(const NotificationRequest &request)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), appId());
    switch (request.sound) {
    case NotificationRequest::Sound::standard:
        hints.insert(QStringLiteral("sound-name"), Sounds::defaultSoundName());
        break;
    case NotificationRequest::Sound::named:
        // A name that fails the check isn't sent; the request goes out silent instead of with the
        // default sound.
        if (Sounds::isSafeName(request.soundName)) {
            hints.insert(QStringLiteral("sound-name"), request.soundName);
            break;
        }
        hints.insert(QStringLiteral("suppress-sound"), true);
        break;
    case NotificationRequest::Sound::none:
        hints.insert(QStringLiteral("suppress-sound"), true);
        break;
    }
    return hints;
}

QCoro::Task<FreedesktopNotifications::Capabilities> FreedesktopNotifications::capabilities()
{
    Capabilities result;
    // Given under the bus's own error name, so that permission() counts it as no server.
    if (!m_bus.isConnected()) {
        result.errorName = QStringLiteral("org.freedesktop.DBus.Error.Disconnected");
        result.error = QStringLiteral("No session bus");
        co_return result;
    }
    const QDBusMessage message = QDBusMessage::createMethodCall(serviceName(), objectPath(), notificationsInterface,
                                                                QStringLiteral("GetCapabilities"));
    const QDBusPendingCall call = m_bus.asyncCall(message, callTimeoutMs);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        result.errorName = reply.errorName();
        result.error = errorText(reply);
        co_return result;
    }
    // A reply without arguments still counts as an answer; send() then finds neither markup nor
    // sound in the empty list.
    result.answered = true;
    if (!reply.arguments().isEmpty())
        result.list = reply.arguments().constFirst().toStringList();
    co_return result;
}

QCoro::Task<NotificationPermission> FreedesktopNotifications::permission()
{
    const Capabilities answer = co_await capabilities();
    if (answer.answered)
        co_return NotificationPermission::allowed;
    co_return meansNoServer(answer.errorName) ? NotificationPermission::denied : NotificationPermission::unknown;
}

QCoro::Task<NotificationPostResult> FreedesktopNotifications::post(NotificationRequest request)
{
    // One post at a time, in the order made: the replaces_id of a post
    // depends on the server id the previous one was given.
    QPointer<FreedesktopNotifications> self(this);
    // With m_serving at 0, two posts draw tickets 0 and 1: the first goes straight on, the second
    // waits until m_serving is 1. turnEnded wakes all waiters, so each compares its own ticket
    // again.
    const quint64 ticket = m_nextTicket++;
    while (m_serving != ticket) {
        co_await qCoro(this, &FreedesktopNotifications::turnEnded);
        if (!self)
            co_return NotificationPostResult{false, false, QStringLiteral("Notifications closed")};
    }
    NotificationPostResult result;
    // An exception must not skip the increment below, or every later post would wait forever.
    try {
        result = co_await send(std::move(request));
    } catch (...) {
        result = NotificationPostResult{false, false, QStringLiteral("Unexpected failure")};
    }
    if (self) {
        // Raised before the signal, because a waiter compares it with its ticket on waking.
        ++m_serving;
        Q_EMIT turnEnded();
    }
    co_return result;
}

QCoro::Task<NotificationPostResult> FreedesktopNotifications::send(NotificationRequest request)
{
    QPointer<FreedesktopNotifications> self(this);
    NotificationPostResult result;
    const Capabilities caps = co_await capabilities();
    if (!self)
        co_return NotificationPostResult{false, false, QStringLiteral("Notifications closed")};
    if (!caps.answered) {
        result.error = caps.error;
        co_return result;
    }
    const bool markup = caps.list.contains(QStringLiteral("body-markup"));
    result.serverPlaysSound = caps.list.contains(QStringLiteral("sound"));

    // Zero asks for a new notification, another number replaces the one shown. It is read after
    // the wait for capabilities, so a close that arrived meanwhile counts.
    const uint replacesId = m_serverIds.value(request.id, 0);
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName(), objectPath(), notificationsInterface,
                                                          QStringLiteral("Notify"));
    // Actions are pairs of key and label; onActionInvoked() accepts just this key.
    const QStringList actions{QStringLiteral("default"), Tr::tr("Open")};
    // A server with body-markup parses the body, so plain text must be escaped for it; others
    // would show the escapes literally. The -1 leaves the expiry time to the server.
    message << QStringLiteral("Tallybird") << replacesId << appId() << request.title
            << (markup ? request.body.toHtmlEscaped() : request.body) << actions << hints(request) << qint32(-1);
    const QDBusPendingCall call = m_bus.asyncCall(message, callTimeoutMs);
    const QDBusMessage reply = co_await call;
    if (!self)
        co_return NotificationPostResult{false, false, QStringLiteral("Notifications closed")};
    // Failing here leaves the old mapping in place, so a later post of the same id still tries to
    // replace it.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
        || !reply.arguments().constFirst().canConvert<uint>()) {
        result.error = reply.type() == QDBusMessage::ErrorMessage ? errorText(reply)
                                                                   : QStringLiteral("The server gave no id");
        co_return result;
    }
    // If an id held 5 and the server answers 7, the pair with 5 leaves both hashes and the pair
    // with 7 enters. If it answers 5 again, the pair is removed and put back.
    const uint serverId = reply.arguments().constFirst().toUInt();
    if (replacesId != 0)
        forget(replacesId);
    // A server id handed out anew belongs to this notification only.
    forget(serverId);
    // Zero can't be stored, since it would read as "nothing to replace" next time; the post still
    // counts as posted.
    if (serverId != 0) {
        m_serverIds.insert(request.id, serverId);
        m_ourIds.insert(serverId, request.id);
    }
    result.posted = true;
    co_return result;
}

void FreedesktopNotifications::onActionInvoked(uint serverId, const QString &actionKey)
{
    if (actionKey != QLatin1String("default"))
        return;
    const auto it = m_ourIds.constFind(serverId);
    if (it == m_ourIds.constEnd())
        return;
    Q_EMIT activated(*it);
}

void FreedesktopNotifications::onNotificationClosed(uint serverId, uint reason)
{
    // Whatever the reason, the number is finished, and the next post of that id opens a new
    // notification.
    Q_UNUSED(reason);
    forget(serverId);
}

void FreedesktopNotifications::forget(uint serverId)
{
    const auto it = m_ourIds.find(serverId);
    if (it == m_ourIds.end())
        return;
    // Goes before the erase, which invalidates the iterator the string id is read through.
    m_serverIds.remove(*it);
    m_ourIds.erase(it);
}

void FreedesktopNotifications::forgetAll()
{
    m_serverIds.clear();
    m_ourIds.clear();
}

} // namespace Platform
