#include "Platform/ColorSchemePortal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>

namespace Platform {

ColorSchemePortal::ColorSchemePortal(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
}

void ColorSchemePortal::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_bus.isConnected())
        return;
    // Subscribed with the service name, so only the portal itself is heard.
    // The slot's argument types are looked up by name: QDBusVariant must
    // be known by then.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
    // "Read" is answered by every version of the portal ("ReadOne" only by
    // newer ones); its value comes wrapped in one more variant.
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    call << group << key;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (m_changed || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return; // No portal, no such setting, or a newer value already.
        take(fromValue(reply.arguments().constFirst()));
    });
}

ColorSchemePortal::Scheme ColorSchemePortal::fromValue(const QVariant &value)
{
    QVariant inner = value;
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    switch (inner.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        break;
    default:
        return Scheme::noPreference;
    }
    switch (inner.toLongLong()) {
    case 1:
        return Scheme::dark;
    case 2:
        return Scheme::light;
    default:
        return Scheme::noPreference;
    }
}

void ColorSchemePortal::settingChanged(const QString &changedGroup, const QString &changedKey, const QDBusVariant &value)
{
    if (changedGroup != group || changedKey != key)
        return;
    m_changed = true;
    take(fromValue(value.variant()));
}

void ColorSchemePortal::take(Scheme scheme)
{
    if (m_scheme == scheme)
        return;
    m_scheme = scheme;
    Q_EMIT schemeChanged();
}

} // namespace Platform
