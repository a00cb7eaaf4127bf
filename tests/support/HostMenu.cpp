/*
 * Mirrors a D-Bus menu in a table of entries keyed by number and acts on it as a panel would.
 * load() subscribes and reads the tree; after that the signal slots only queue messages, and
 * sync() applies them in order, either patching properties or calling merge() to read a part
 * again. Calls to the menu go through wait(), which runs the event loop until the reply comes.
 * title(), outline() and ids() look only at the table, so they show changes after a sync() or
 * open().
 */
#include "HostMenu.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSet>

// One event of an EventGroup call, (isvu).
struct HostMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
Q_DECLARE_METATYPE(HostMenuEvent)

QDBusArgument &operator<<(QDBusArgument &argument, const HostMenuEvent &event)
{
    // The order of the fields is the wire format (isvu) and must be the same in both operators.
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

// Needed even though events are only sent here: qDBusRegisterMetaType() asks for both directions.
const QDBusArgument &operator>>(const QDBusArgument &argument, HostMenuEvent &event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

namespace {

const QString interfaceName = QStringLiteral("com.canonical.dbusmenu");

// The keys a host reads once, when it makes the entry.
bool isKindKey(const QString &key)
{
    return key == QLatin1String("type") || key == QLatin1String("toggle-type")
        || key == QLatin1String("children-display");
}

// (ia{sv}av) into `into`; the entry's number.
int readLayout(const QDBusArgument &argument, QHash<int, HostMenu::Entry> &into)
{
    // Works depth first: a child is in `into` before its parent. A root 0 with children 5 and 6,
    // where 6 holds 7, is inserted as 5, 7, 6, 0.
    int id = 0;
    HostMenu::Entry entry;
    argument.beginStructure();
    argument >> id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // Each child comes as a variant around another structure of the same shape. The list keeps
        // the order in which the menu shows them.
        entry.children.append(readLayout(child.variant().value<QDBusArgument>(), into));
    }
    argument.endArray();
    argument.endStructure();
    into.insert(id, entry);
    return id;
}

QDBusMessage wait(QDBusConnection connection, const QDBusMessage &call)
{
    // A blocking call would hang a menu served from this thread, since it could not run to answer.
    // Signals may arrive during the wait, but they are only queued.
    QDBusPendingCall pending = connection.asyncCall(call, 10000);
    QElapsedTimer timer;
    timer.start();
    while (!pending.isFinished() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A call still unfinished gives an invalid message here, so callers test for ReplyMessage and
    // need no separate timeout check.
    return pending.reply();
}

} // namespace

HostMenu::HostMenu(QDBusConnection connection, QString service, QString path, QObject *parent)
    : QObject(parent), m_connection(std::move(connection)), m_service(std::move(service)), m_path(std::move(path))
{
}

// A failure is noted in m_error, which a later success does not clear.
QDBusMessage HostMenu::call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, interfaceName, method);
    message.setArguments(arguments);
    const QDBusMessage reply = wait(m_connection, message);
    if (reply.type() != QDBusMessage::ReplyMessage)
        m_error = method + QStringLiteral(": ") + reply.errorName() + QLatin1Char(' ') + reply.errorMessage();
    return reply;
}

bool HostMenu::readTree(QDBusConnection connection, const QString &service, const QString &path, int parent,
                        QHash<int, Entry> &into, uint *revision)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interfaceName, QStringLiteral("GetLayout"));
    // Depth -1 asks for all levels, and the empty list for all properties.
    message << parent << -1 << QStringList();
    const QDBusMessage reply = wait(connection, message);
    // A good reply holds the revision and the layout. On failure neither `into` nor `revision` is
    // touched.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return false;
    if (revision)
        *revision = reply.arguments().at(0).toUInt();
    readLayout(reply.arguments().at(1).value<QDBusArgument>(), into);
    return true;
}

bool HostMenu::load()
{
    // Subscribed before the tree is read, so a change made in between is queued and not lost.
    const bool layout = m_connection.connect(m_service, m_path, interfaceName, QStringLiteral("LayoutUpdated"), this,
                                             SLOT(onLayoutUpdated(QDBusMessage)));
    const bool properties = m_connection.connect(m_service, m_path, interfaceName,
                                                 QStringLiteral("ItemsPropertiesUpdated"), this,
                                                 SLOT(onItemsPropertiesUpdated(QDBusMessage)));
    m_entries.clear();
    return layout && properties && readTree(m_connection, m_service, m_path, 0, m_entries);
}

void HostMenu::onLayoutUpdated(const QDBusMessage &message)
{
    // Not handled at once, because merge() runs the event loop and could then be entered again
    // halfway through an update.
    m_pending.append(message);
}

void HostMenu::onItemsPropertiesUpdated(const QDBusMessage &message)
{
    m_pending.append(message);
}

bool HostMenu::sync(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    bool ok = true;
    // merge() lets further signals in; they join the end of the queue and are applied in this same
    // pass.
    while (!m_pending.isEmpty()) {
        const QDBusMessage signal = m_pending.takeFirst();
        if (signal.member() == QLatin1String("LayoutUpdated")) {
            ++m_layoutUpdates;
            // The second argument is the entry whose part changed. merge() stands before `&& ok`
            // so that it still runs after an earlier failure.
            ok = merge(signal.arguments().value(1).toInt()) && ok;
            continue;
        }
        ++m_propertyUpdates;
        // Must be const: on a non-const QDBusArgument, beginArray() and the like pick the
        // overloads for writing.
        const QDBusArgument updated = signal.arguments().value(0).value<QDBusArgument>();
        updated.beginArray();
        while (!updated.atEnd()) {
            int id = 0;
            QVariantMap properties;
            updated.beginStructure();
            updated >> id >> properties;
            updated.endStructure();
            // The structure has been read to its end by now, so skipping an unknown number leaves
            // the argument at the next one.
            auto entry = m_entries.find(id);
            if (entry == m_entries.end())
                continue;
            for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
                if (!isKindKey(it.key()))
                    entry->properties.insert(it.key(), it.value());
            }
        }
        updated.endArray();
        // The second list names properties that are back at their defaults, so they are dropped
        // from the entry.
        const QDBusArgument removed = signal.arguments().value(1).value<QDBusArgument>();
        removed.beginArray();
        while (!removed.atEnd()) {
            int id = 0;
            QStringList keys;
            removed.beginStructure();
            removed >> id >> keys;
            removed.endStructure();
            auto entry = m_entries.find(id);
            if (entry == m_entries.end())
                continue;
            for (const QString &key : std::as_const(keys)) {
                if (!isKindKey(key))
                    entry->properties.remove(key);
            }
        }
        removed.endArray();
    }
    return ok;
}

// Say 1 holds 2 and 3, and the new reading gives 3 and 4, with 5 below 4. Then 3 is patched in
// place, 4 and 5 are inserted whole, and 2 stays in the table until forgetUnreachable() drops it.
bool HostMenu::merge(int parent)
{
    QHash<int, Entry> fresh;
    if (!m_entries.contains(parent))
        return true; // never shown here: nothing to update
    if (!readTree(m_connection, m_service, m_path, parent, fresh)) {
        m_error = QStringLiteral("GetLayout %1 failed").arg(parent);
        return false;
    }
    // Entries the host already holds keep their kind and take the new
    // properties; new numbers are made with everything below them.
    QList<int> todo{parent};
    while (!todo.isEmpty()) {
        const int id = todo.takeFirst();
        // This reference must not be used after the inserts further down, which can move entries
        // of the hash.
        Entry &held = m_entries[id];
        const Entry &read = fresh[id];
        for (auto it = read.properties.cbegin(); it != read.properties.cend(); ++it) {
            if (!isKindKey(it.key()))
                held.properties.insert(it.key(), it.value());
        }
        // keys() returns a copy, so removing inside the loop is allowed.
        for (const QString &key : held.properties.keys()) {
            if (!isKindKey(key) && !read.properties.contains(key))
                held.properties.remove(key);
        }
        held.children = read.children;
        for (int child : read.children) {
            // Looks in the whole table, so an entry moved from elsewhere in this part is patched
            // and keeps its kind.
            if (m_entries.contains(child)) {
                todo.append(child);
                continue;
            }
            QList<int> copy{child};
            while (!copy.isEmpty()) {
                const int next = copy.takeFirst();
                m_entries.insert(next, fresh.value(next));
                copy.append(fresh.value(next).children);
            }
        }
    }
    // Comes last: dropping entries earlier would make a moved one look new.
    forgetUnreachable();
    return true;
}

void HostMenu::forgetUnreachable()
{
    QSet<int> reachable;
    QList<int> todo{0};
    while (!todo.isEmpty()) {
        const int id = todo.takeFirst();
        // A number met twice is walked once, so the loop ends even if entries refer to each other
        // in a circle.
        if (reachable.contains(id))
            continue;
        reachable.insert(id);
        todo.append(m_entries.value(id).children);
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (reachable.contains(it.key()))
            ++it;
        else
            it = m_entries.erase(it);
    }
}

bool HostMenu::open(int id)
{
    const QDBusMessage reply = call(QStringLiteral("AboutToShow"), {id});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    // Applies what the menu signalled while preparing the submenu before deciding whether to read
    // it again.
    bool ok = sync(50);
    if (reply.arguments().value(0).toBool() || m_entries.value(id).children.isEmpty())
        ok = merge(id) && ok;
    return ok;
}

QString HostMenu::title(int id) const
{
    // value() returns a copy; binding the reference to its member keeps that copy alive. An
    // unknown number gives an empty title.
    const QVariantMap &properties = m_entries.value(id).properties;
    if (properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
        return QStringLiteral("-");
    const QString label = properties.value(QStringLiteral("label")).toString();
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        // The character after an underscore is taken as it is: "_Quit" becomes "Quit" and "a__b"
        // becomes "a_b". An underscore at the very end stays.
        if (label.at(i) == QLatin1Char('_') && i + 1 < label.size())
            ++i;
        shown.append(label.at(i));
    }
    return shown;
}

QStringList HostMenu::outline(int id, int depth) const
{
    QStringList lines;
    for (int child : m_entries.value(id).children) {
        const QVariantMap &p = m_entries.value(child).properties;
        QString line = QString(depth * 2, QLatin1Char(' ')) + title(child);
        if (p.value(QStringLiteral("children-display")).toString() == QLatin1String("submenu"))
            line += QStringLiteral(" ▸");
        const QString toggle = p.value(QStringLiteral("toggle-type")).toString();
        if (!toggle.isEmpty())
            line += QStringLiteral(" [%1 %2]").arg(toggle).arg(p.value(QStringLiteral("toggle-state")).toInt());
        // An entry without "enabled" counts as enabled, so only an explicit false is marked.
        if (p.contains(QStringLiteral("enabled")) && !p.value(QStringLiteral("enabled")).toBool())
            line += QStringLiteral(" (disabled)");
        lines.append(line);
        lines.append(outline(child, depth + 1));
    }
    return lines;
}

QList<int> HostMenu::ids() const
{
    QList<int> out;
    // Goes level by level: with 1 and 2 at the top and 3 below 1, the result is 1, 2, 3.
    QList<int> todo = m_entries.value(0).children;
    while (!todo.isEmpty()) {
        const int id = todo.takeFirst();
        out.append(id);
        todo.append(m_entries.value(id).children);
    }
    return out;
}

bool HostMenu::click(int id)
{
    // The wrapped 0 and the unsigned 0u give the signature isvu. True means that the call was
    // answered, not that an action ran.
    return call(QStringLiteral("Event"), {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u})
               .type()
        == QDBusMessage::ReplyMessage;
}

QList<int> HostMenu::clickGroup(int id, const QList<int> &alsoSent)
{
    // Both the structure and its list must be registered before the list can be marshalled.
    qDBusRegisterMetaType<HostMenuEvent>();
    qDBusRegisterMetaType<QList<HostMenuEvent>>();
    QList<HostMenuEvent> events{{id, QStringLiteral("clicked"), QDBusVariant(0), 0}};
    for (int each : alsoSent)
        events.append({each, QStringLiteral("clicked"), QDBusVariant(0), 0});
    // The root is always there: the group never consists of unknown
    // numbers alone, which the protocol answers with an error.
    events.append({0, QStringLiteral("hovered"), QDBusVariant(0), 0});
    const QDBusMessage reply = call(QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {-1};
    // The array arrives still packed in a QDBusArgument, which qdbus_cast unpacks. An empty list
    // means that the menu reported no unknown numbers.
    return qdbus_cast<QList<int>>(reply.arguments().value(0));
}
