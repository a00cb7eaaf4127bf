/*
 * Moves the dbusmenu structures to and from a QDBusArgument stream and makes them known to Qt's
 * meta-type system. The two operators of a pair handle the same fields in the same order, which is
 * the wire signature noted beside the struct, so they must change together. Layout items nest:
 * their operators reach themselves again through the variants that hold the children.
 * registerDBusMenuTypes() is what lets QtDBus find these operators.
 */
#include "Platform/Gui/DBusMenuTypes.h"

#include <QDBusMetaType>

namespace Platform {

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuLayoutItem &item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    // The element type is named up front because an array's signature must be known even when it
    // is empty: an entry without children still goes out as a valid empty "av".
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayoutItem &child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuLayoutItem &item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    // The caller may pass an item that was used before; without this the children read now would
    // be added to its old ones.
    item.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant variant;
        arg >> variant;
        DBusMenuLayoutItem child;
        const QVariant inner = variant.variant();
        // A child read off the bus is still a raw QDBusArgument, and extracting it comes back to
        // this operator one level down. A variant filled in this process holds the struct itself
        // and is taken as a value; one that holds neither gives a default child with id 0.
        if (inner.canConvert<QDBusArgument>())
            inner.value<QDBusArgument>() >> child;
        else
            child = inner.value<DBusMenuLayoutItem>();
        item.children.append(child);
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItemProperties &item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItemProperties &item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItemKeys &item)
{
    arg.beginStructure();
    arg << item.id << item.keys;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItemKeys &item)
{
    arg.beginStructure();
    arg >> item.id >> item.keys;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuEvent &event)
{
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuEvent &event)
{
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

void registerDBusMenuTypes()
{
    // The initialiser of a function's static runs once, so later calls register nothing again.
    static const bool once = [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        qDBusRegisterMetaType<DBusMenuShortcut>();
        // QtDBus finds the argument types of exported methods and signals by
        // the names moc recorded, which are the aliases as spelled in the
        // declarations: without these an argument's type counts as unknown,
        // and the method or signal silently stays off the bus.
        qRegisterMetaType<DBusMenuItemPropertiesList>("Platform::DBusMenuItemPropertiesList");
        qRegisterMetaType<DBusMenuItemKeysList>("Platform::DBusMenuItemKeysList");
        qRegisterMetaType<DBusMenuEventList>("Platform::DBusMenuEventList");
        qRegisterMetaType<DBusMenuShortcut>("Platform::DBusMenuShortcut");
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace Platform
