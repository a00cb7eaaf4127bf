/*
 * Claims the portal's name on the session bus and answers settings calls from one stored number.
 * The constructor opens a named connection that later steps find again by that name, so one
 * instance at a time is assumed. Incoming calls reach handleMessage(), which replies from
 * m_colorScheme; setColorScheme() changes that number and broadcasts it.
 */
#include "FakeSettingsPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace {

const QString connectionName = QStringLiteral("fake-settings-portal");
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.freedesktop.appearance");
const QString key = QStringLiteral("color-scheme");

using Groups = QMap<QString, QVariantMap>;

} // namespace

FakeSettingsPortal::FakeSettingsPortal(uint colorScheme) : m_colorScheme(colorScheme)
{
    // No D-Bus type is registered here: the program must not rely on a
    // registration it does not make itself.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    // The chain stops at the first failure and leaves isRegistered() false. The object goes up
    // before the name is claimed, so a client that sees the name appear finds something to answer
    // it.
    m_registered = bus.isConnected() && bus.registerVirtualObject(path, this) && bus.registerService(service);
}

FakeSettingsPortal::~FakeSettingsPortal()
{
    QDBusConnection bus(connectionName);
    bus.unregisterService(service);
    bus.unregisterObject(path);
    QDBusConnection::disconnectFromBus(connectionName);
}

void FakeSettingsPortal::setColorScheme(uint colorScheme)
{
    // Stored before the signal goes out, so a client that reads again on hearing it gets the new
    // value.
    m_colorScheme = colorScheme;
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
    // The third argument must be a D-Bus variant (ssv); without QDBusVariant it would go out as a
    // bare uint.
    signal << group << key << QVariant::fromValue(QDBusVariant(QVariant(colorScheme)));
    QDBusConnection(connectionName).send(signal);
}

QString FakeSettingsPortal::introspect(const QString &) const
{
    return QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\">"
                          "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                          "<arg type=\"v\" direction=\"out\"/></method>"
                          "<method name=\"ReadOne\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
                          "<arg type=\"v\" direction=\"out\"/></method>"
                          "<method name=\"ReadAll\"><arg type=\"as\" direction=\"in\"/>"
                          "<arg type=\"a{sa{sv}}\" direction=\"out\"/></method>"
                          "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
                          "</interface>");
}

bool FakeSettingsPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // False leaves the call to QtDBus, which answers with an error itself.
    if (message.interface() != interface)
        return false;
    const QString member = message.member();
    const QVariantList arguments = message.arguments();
    if (member == u"ReadAll") {
        ++m_reads;
        // QtDBus can't marshal the nested map a{sa{sv}} before its type is registered; doing so
        // again on later calls is harmless.
        qDBusRegisterMetaType<Groups>();
        Groups groups;
        groups[group][key] = QVariant::fromValue(QDBusVariant(QVariant(m_colorScheme)));
        connection.send(message.createReply(QVariant::fromValue(groups)));
        return true;
    }
    if (member != u"Read" && member != u"ReadOne")
        return false;
    // Counted before the arguments are checked, so a refused read shows in reads() too.
    ++m_reads;
    if (arguments.size() != 2 || arguments.at(0).toString() != group || arguments.at(1).toString() != key) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                 QStringLiteral("Requested setting not found")));
        return true;
    }
    // For scheme 1, Read sends variant(variant(uint 1)) and ReadOne variant(uint 1).
    const QVariant value(m_colorScheme);
    // Read wraps the value in one more variant; ReadOne does not.
    const QVariant answer = member == u"Read" ? QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))
                                              : QVariant::fromValue(QDBusVariant(value));
    connection.send(message.createReply(answer));
    return true;
}
