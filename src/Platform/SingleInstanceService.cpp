/*
 * Holds both ends of a small D-Bus exchange on the session bus. The running copy calls listen(),
 * which exports the object and then takes the name; a later Show() request is checked against the
 * uid the bus reports for its sender and leads to the callback on a later turn of the event loop.
 * A second start uses the static showRunningCopy(), which needs no object and blocks until a
 * reply, an error or the timeout.
 */
#include "Platform/SingleInstanceService.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDebug>
#include <QTimer>

#include <unistd.h>

namespace Platform {

SingleInstanceService::SingleInstanceService(std::function<void()> onShow, QObject *parent)
    : QObject(parent), m_onShow(std::move(onShow))
{
}

SingleInstanceService::~SingleInstanceService()
{
    // m_listening is set after both registrations succeeded, so a failed listen() leaves nothing
    // to take back here.
    if (!m_listening)
        return;
    m_connection.unregisterObject(objectPath);
    m_connection.unregisterService(serviceName);
}

bool SingleInstanceService::listen()
{
    m_connection = QDBusConnection::sessionBus();
    if (!m_connection.isConnected()) {
        m_error = QStringLiteral("no session bus");
        return false;
    }
    // The object goes up before the name, so a caller that finds the name also finds Show() behind
    // it.
    if (!m_connection.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) {
        m_error = QStringLiteral("the object path is taken");
        return false;
    }
    if (!m_connection.registerService(serviceName)) {
        m_error = m_connection.lastError().message();
        // A name owned by someone else is an ordinary answer of the bus, not a D-Bus error, so the
        // message can be empty.
        if (m_error.isEmpty())
            m_error = QStringLiteral("the name %1 is held by another program").arg(serviceName);
        // The destructor skips an object that is not listening, so the export has to be undone
        // here.
        m_connection.unregisterObject(objectPath);
        return false;
    }
    m_listening = true;
    return true;
}

void SingleInstanceService::Show()
{
    // A session bus is the user's own, but the check costs one question to
    // the bus itself: a caller of another user changes nothing.
    const QString sender = message().service();
    // message() and connection() are valid only while a D-Bus call is being delivered, so Show()
    // must not be called directly from C++.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(sender);
    if (!uid.isValid() || uid.value() != uint(::getuid())) {
        qWarning().noquote()
            << QStringLiteral("Ignored a request to show the window from %1 (not this user's).").arg(sender);
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the same user may ask."));
        return;
    }
    // Answered first: what showing does may take a while.
    QTimer::singleShot(0, this, [this] {
        // The timer is tied to this object: if it is destroyed first, the callback is dropped.
        // Calling an empty std::function would throw.
        if (m_onShow)
            m_onShow();
    });
}

bool SingleInstanceService::showRunningCopy(int timeoutMs, QString *error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error)
            *error = QStringLiteral("no session bus");
        return false;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                             QStringLiteral("Show"));
    // Waiting is safe here: this copy shows nothing and serves no one yet.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // Show() returns no value, so a plain reply is the whole success; a refusal or a timeout comes
    // back as an error message.
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    if (error)
        *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    return false;
}

} // namespace Platform
