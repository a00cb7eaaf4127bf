/*
 * Serves a tree of menu items to D-Bus menu hosts as numbered entries and runs an item's action
 * when a host reports a click. update() flattens the leading items and the model into a hash of
 * entries under root 0, compares it with the previous hash, stores it, and then signals property
 * patches and layout changes. The exported methods answer from that stored hash. AboutToShow() and
 * its group form rebuild the model first, so a host learns of changes just before a menu opens.
 * m_ids remembers the number of each key across rebuilds.
 */
#include "Platform/Gui/DBusMenuExporter.h"

#include <QBuffer>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QKeyCombination>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace Platform {

namespace {

// Underscores mark mnemonics on this bus; a literal one is doubled.
QString busLabel(const QString &title)
{
    QString text = title;
    text.replace(QLatin1Char('_'), QLatin1String("__"));
    return text;
}

// GDK's names of the keys whose Qt name is a sign; letters, digits and
// function keys are named alike.
QString gdkKeyName(const QString &qtName)
{
    static const QHash<QString, QString> names{
        {QStringLiteral(","), QStringLiteral("comma")},       {QStringLiteral("."), QStringLiteral("period")},
        {QStringLiteral("/"), QStringLiteral("slash")},       {QStringLiteral(";"), QStringLiteral("semicolon")},
        {QStringLiteral("'"), QStringLiteral("apostrophe")},  {QStringLiteral("["), QStringLiteral("bracketleft")},
        {QStringLiteral("]"), QStringLiteral("bracketright")}, {QStringLiteral("\\"), QStringLiteral("backslash")},
        {QStringLiteral("`"), QStringLiteral("grave")},       {QStringLiteral("="), QStringLiteral("equal")},
        {QStringLiteral("-"), QStringLiteral("minus")},       {QStringLiteral("+"), QStringLiteral("plus")},
        {QStringLiteral("Space"), QStringLiteral("space")},   {QStringLiteral("Esc"), QStringLiteral("Escape")},
        {QStringLiteral("Del"), QStringLiteral("Delete")},    {QStringLiteral("Ins"), QStringLiteral("Insert")},
    };
    // A name missing from the table passes through unchanged, as A and F5 do.
    return names.value(qtName, qtName);
}

} // namespace

DBusMenuShortcut DBusMenuExporter::shortcutOf(const QKeySequence &key, KeyNames names)
{
    DBusMenuShortcut out;
    // Each chord of the sequence becomes a list of its own. Ctrl+K followed by Ctrl+comma gives
    // Control, K and then Control, comma with GDK names, or a literal comma sign with Qt names.
    for (int i = 0; i < key.count(); ++i) {
        const QKeyCombination combination = key[i];
        QStringList keys;
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        if (modifiers & Qt::ControlModifier)
            keys.append(QStringLiteral("Control"));
        if (modifiers & Qt::AltModifier)
            keys.append(QStringLiteral("Alt"));
        if (modifiers & Qt::ShiftModifier)
            keys.append(QStringLiteral("Shift"));
        if (modifiers & Qt::MetaModifier)
            keys.append(QStringLiteral("Super"));
        // The key is named without its modifiers, which are listed already. Portable text doesn't
        // vary with the user's language.
        const QString name = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
        keys.append(names == KeyNames::gdk ? gdkKeyName(name) : name);
        out.append(keys);
    }
    return out;
}

DBusMenuExporter::KeyNames DBusMenuExporter::keyNamesOf(const QByteArray &memoryMap)
{
    // The toolkit is told from the libraries mapped into the caller's process. A process that has
    // both toolkits loaded gets Qt names, and so does one with neither.
    const bool gtk = memoryMap.contains("/libgtk-3.so") || memoryMap.contains("/libgtk-4.so")
        || memoryMap.contains("/libgtk-x11-2.0.so");
    const bool qt = memoryMap.contains("/libQt5Core.so") || memoryMap.contains("/libQt6Core.so");
    return gtk && !qt ? KeyNames::gdk : KeyNames::qt;
}

DBusMenuExporter::KeyNames DBusMenuExporter::callerKeyNames()
{
    if (!calledFromDBus())
        return KeyNames::qt;
    const QString caller = message().service();
    // Kept per caller, because finding out takes a bus round trip and a read of the process map.
    const auto known = m_callerKeyNames.constFind(caller);
    if (known != m_callerKeyNames.cend())
        return *known;
    KeyNames names = KeyNames::qt;
    // Asked of the bus daemon itself, which answers at once.
    const QDBusReply<uint> pid = connection().interface()->servicePid(caller);
    // If the process id or its map can't be had, Qt names stand, and that answer is remembered
    // too.
    if (pid.isValid()) {
        QFile map(QStringLiteral("/proc/%1/maps").arg(pid.value()));
        if (map.open(QIODevice::ReadOnly))
            names = keyNamesOf(map.readAll());
    }
    // Hosts are few; a restarted one comes back under a new name.
    if (m_callerKeyNames.size() >= 64)
        m_callerKeyNames.clear();
    m_callerKeyNames.insert(caller, names);
    return names;
}

QVariantMap DBusMenuExporter::propertiesFor(const Entry &entry, const QStringList &names, KeyNames keyNames)
{
    // The stored shortcut has Qt names, so it is built again from the item's key for GDK callers,
    // but only if filtering left it in: a shortcut nobody asked for must not slip into the answer.
    QVariantMap out = filtered(entry.properties, names);
    if (keyNames != KeyNames::qt && out.contains(QStringLiteral("shortcut")))
        out.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcutOf(entry.item.key, keyNames)));
    return out;
}

DBusMenuExporter::DBusMenuExporter(QObject *parent) : QObject(parent)
{
    registerDBusMenuTypes();
    // Creates the root entry, so a host can read an empty menu before any model is set. There is
    // no earlier state to compare with, so no signal goes out.
    refresh(false);
}

bool DBusMenuExporter::exportOn(QDBusConnection connection, const QString &path)
{
    // The exporter sits on one path at a time. If the registration below fails, the old path is
    // gone as well and m_path stays empty.
    unexport();
    if (!connection.isConnected())
        return false;
    if (!connection.registerObject(path, this,
                                   QDBusConnection::ExportScriptableSlots
                                       | QDBusConnection::ExportScriptableSignals
                                       | QDBusConnection::ExportAllProperties))
        return false;
    m_connection = connection;
    m_path = path;
    return true;
}

void DBusMenuExporter::unexport()
{
    // An empty m_path means not exported, so a second call does nothing.
    if (!m_path.isEmpty() && m_connection.isConnected())
        m_connection.unregisterObject(m_path);
    m_path.clear();
}

void DBusMenuExporter::setModel(std::shared_ptr<MenuModel> model)
{
    // Hosts see neither a new model nor new leading items until refresh() or an AboutToShow call
    // runs update().
    m_model = std::move(model);
}

void DBusMenuExporter::setLeadingItems(QList<MenuItem> items)
{
    m_leading = std::move(items);
}

QVariantMap DBusMenuExporter::propertiesOf(const MenuItem &item)
{
    QVariantMap props;
    // A separator carries its type and nothing else, whatever other fields the item has set.
    if (item.isSeparator) {
        props.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return props;
    }
    props.insert(QStringLiteral("label"), busLabel(item.title));
    // Written only when false, since hosts take a missing "enabled" as true. Headers go out as
    // entries that can't be clicked.
    if (!item.enabled || item.isHeader)
        props.insert(QStringLiteral("enabled"), false);
    // A checked item counts as a toggle even if it isn't marked checkable. flatten() uses the same
    // test for the kind in the key, so the two must change together. A state other than on is sent
    // as 0.
    if (item.checkable || item.check != MenuItem::Check::off) {
        props.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        props.insert(QStringLiteral("toggle-state"), item.check == MenuItem::Check::on ? 1 : 0);
    }
    if (!item.key.isEmpty())
        props.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcutOf(item.key, KeyNames::qt)));
    if (!item.image.isNull()) {
        // The image is encoded in memory; update() compares these bytes to notice a changed icon.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        item.image.save(&buffer, "PNG");
        props.insert(QStringLiteral("icon-data"), png);
    }
    if (item.submenu)
        props.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    return props;
}

void DBusMenuExporter::flatten(int parentId, const QList<MenuItem> &items, QHash<int, Entry> &into)
{
    // The parent must be in the hash already. Its key starts the key of each child, so equal
    // titles in different submenus get different numbers.
    const QString parentKey = into.value(parentId).key;
    QHash<QString, int> seen;
    QString previous = QStringLiteral("start");
    for (const MenuItem &item : items) {
        // The kind is part of the key: hosts do not take a change of an
        // entry's type, toggle or submenu from a property update.
        QString kind, own;
        if (item.isSeparator) {
            kind = QStringLiteral("separator");
            // A separator has no title, so it is named after the item before it: behind a
            // top-level entry Open its key ends in "separator:entry:Open", and at the top in
            // "separator:start". Changes elsewhere in the menu then leave its number alone.
            own = previous;
        } else {
            kind = item.submenu ? QStringLiteral("submenu")
                   : (item.checkable || item.check != MenuItem::Check::off) ? QStringLiteral("toggle")
                                                                           : QStringLiteral("entry");
            // With an identity an item keeps its number when its title changes; without one, a new
            // title makes a new entry.
            own = item.identity.isEmpty() ? item.title : item.identity;
        }
        QString key = parentKey + QLatin1Char('\n') + kind + QLatin1Char(':') + own;
        // The counter is 0 the first time, so the first Open keeps the plain key, the second gets
        // "#1" and the third "#2".
        if (const int repeat = seen[key]++)
            key += QStringLiteral("#%1").arg(repeat);
        if (!item.isSeparator)
            previous = key.mid(parentKey.size() + 1);

        // An entry that went and comes back gets its number again: a host
        // that did not read the menu anew in between clicks what it shows.
        int id = m_ids.value(key, 0);
        // Zero can stand for "not found" because that number belongs to the root, which update()
        // inserts itself.
        if (id == 0) {
            id = m_nextId++;
            m_ids.insert(key, id);
        }
        Entry entry;
        entry.item = item;
        entry.key = key;
        entry.parent = parentId;
        entry.properties = propertiesOf(item);
        into.insert(id, entry);
        // Looked up afresh each time: inserting into a QHash may move its entries, so a reference
        // to the parent held across the loop could dangle.
        into[parentId].children.append(id);
        if (item.submenu)
            flatten(id, item.submenu->items, into);
    }
}

bool DBusMenuExporter::refresh(bool rebuildModel)
{
    // True when an entry that was there before changed its properties or its children; the first
    // build therefore gives false.
    return !update(rebuildModel).isEmpty();
}

QSet<int> DBusMenuExporter::update(bool rebuildModel)
{
    if (rebuildModel && m_model)
        m_model->rebuild();
    QHash<int, Entry> entries;
    Entry root;
    root.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    entries.insert(0, root);
    flatten(0, m_leading, entries);
    if (m_model)
        flatten(0, m_model->items, entries);

    // Entries that stay and read differently are patched; every entry that
    // stays and holds other children than before is read again.
    QSet<int> changed;
    QList<int> reshaped;
    DBusMenuItemPropertiesList updated;
    DBusMenuItemKeysList removed;
    QList<int> ids = entries.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : std::as_const(ids)) {
        // A number that wasn't there before is skipped: its parent's list of children differs, and
        // the parent carries the news. A vanished entry shows up the same way.
        const auto before = m_entries.constFind(id);
        if (before == m_entries.cend())
            continue;
        const Entry &now = entries[id];
        // The lists are compared in order, so a mere move counts as a change.
        if (before->children != now.children) {
            reshaped.append(id);
            changed.insert(id);
        }
        if (before->properties == now.properties)
            continue;
        changed.insert(id);
        // Added and altered values go into one map, dropped names into a list. An item that
        // becomes enabled loses its "enabled" property, so it appears in the list and not in the
        // map.
        QVariantMap different;
        for (auto it = now.properties.cbegin(); it != now.properties.cend(); ++it) {
            if (before->properties.value(it.key()) != it.value())
                different.insert(it.key(), it.value());
        }
        QStringList gone;
        for (auto it = before->properties.cbegin(); it != before->properties.cend(); ++it) {
            if (!now.properties.contains(it.key()))
                gone.append(it.key());
        }
        if (!different.isEmpty())
            updated.append({id, different});
        if (!gone.isEmpty())
            removed.append({id, gone});
    }
    // Stored before the signals, so whoever reads back on hearing them gets the new state. The
    // sort below also takes the parents from here.
    m_entries = std::move(entries);
    if (!updated.isEmpty() || !removed.isEmpty())
        Q_EMIT ItemsPropertiesUpdated(updated, removed);
    // Parents before their children, each under a revision of its own.
    std::sort(reshaped.begin(), reshaped.end(), [this](int a, int b) {
        // Depth counts the steps up to the root: 0 for the root, 1 for a top-level entry, 2 for an
        // item in its submenu. Equal depths go by number.
        int depthA = 0, depthB = 0;
        for (int at = a; at > 0; at = m_entries.value(at).parent)
            ++depthA;
        for (int at = b; at > 0; at = m_entries.value(at).parent)
            ++depthB;
        return depthA != depthB ? depthA < depthB : a < b;
    });
    for (int parent : std::as_const(reshaped)) {
        // At revision 7, two reshaped menus are announced as 8 and 9. Property patches alone don't
        // raise it.
        ++m_revision;
        Q_EMIT LayoutUpdated(m_revision, parent);
    }
    return changed;
}

bool DBusMenuExporter::covers(int id, const QSet<int> &changed) const
{
    // Climbs from each changed entry to the root, looking for id. With item 5 in submenu 3 under
    // the root, a change to 5 covers 5, 3 and 0. The step from the root to -1 ends the climb.
    for (int at : changed) {
        for (; at >= 0; at = at == 0 ? -1 : m_entries.value(at).parent) {
            if (at == id)
                return true;
        }
    }
    return false;
}

QVariantMap DBusMenuExporter::filtered(const QVariantMap &properties, const QStringList &names)
{
    // An empty list asks for all properties. Names the entry doesn't have are left out without an
    // error.
    if (names.isEmpty())
        return properties;
    QVariantMap out;
    for (const QString &name : names) {
        const auto it = properties.constFind(name);
        if (it != properties.cend())
            out.insert(name, *it);
    }
    return out;
}

DBusMenuLayoutItem DBusMenuExporter::layoutOf(int id, int depth, const QStringList &names, KeyNames keyNames) const
{
    DBusMenuLayoutItem out;
    out.id = id;
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        return out;
    out.properties = propertiesFor(*it, names, keyNames);
    // Depth 0 gives the entry alone, 1 adds its children, and a negative depth is passed on as -1,
    // so it takes in the whole subtree.
    if (depth == 0)
        return out;
    for (int child : it->children)
        out.children.append(layoutOf(child, depth < 0 ? -1 : depth - 1, names, keyNames));
    return out;
}

void DBusMenuExporter::refuse(const QString &message)
{
    // Once the error is sent, Qt doesn't send the method's own return value, so the callers may
    // carry on and return as usual. In a direct call there is nobody to tell.
    if (calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, message);
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                 DBusMenuLayoutItem &layout)
{
    if (!m_entries.contains(parentId))
        refuse(QStringLiteral("No menu entry %1").arg(parentId));
    layout = layoutOf(parentId, recursionDepth, propertyNames, callerKeyNames());
    return m_revision;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int> &ids,
                                                                const QStringList &propertyNames)
{
    QList<int> wanted = ids;
    // No ids means every entry, sorted because the hash has no order of its own. Unknown ids are
    // left out below.
    if (wanted.isEmpty()) {
        wanted = m_entries.keys();
        std::sort(wanted.begin(), wanted.end());
    }
    const KeyNames keyNames = callerKeyNames();
    DBusMenuItemPropertiesList out;
    for (int id : std::as_const(wanted)) {
        const auto it = m_entries.constFind(id);
        if (it != m_entries.cend())
            out.append({id, propertiesFor(*it, propertyNames, keyNames)});
    }
    return out;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString &name)
{
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend() || !it->properties.contains(name)) {
        refuse(QStringLiteral("No property %1 on menu entry %2").arg(name).arg(id));
        return QDBusVariant(QVariant(0));
    }
    // Goes through propertiesFor() so that a shortcut arrives in the caller's key names.
    return QDBusVariant(propertiesFor(*it, {name}, callerKeyNames()).value(name));
}

void DBusMenuExporter::activate(int id)
{
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend() || id == 0)
        return;
    const MenuItem &item = it->item;
    // Checked against the current item, since the host may still show an older state in which it
    // could be clicked.
    if (!item.enabled || item.isHeader || item.isSeparator || !item.action)
        return;
    // After the reply: an action may open a window or a nested loop, and
    // the host waits for this answer.
    std::function<void()> run = item.action;
    QTimer::singleShot(0, this, [run] { run(); });
}

void DBusMenuExporter::Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp)
{
    Q_UNUSED(data);
    Q_UNUSED(timestamp);
    // A number the host kept from an older layout names no entry now, or
    // still the same one: never another.
    if (eventId == QLatin1String("clicked"))
        activate(id);
}

QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList &events)
{
    QList<int> errors;
    for (const DBusMenuEvent &event : events) {
        // An unknown number doesn't stop the others from being handled. The call as a whole is
        // refused only when no event found its entry; an empty group is no error.
        if (!m_entries.contains(event.id)) {
            errors.append(event.id);
            continue;
        }
        if (event.eventId == QLatin1String("clicked"))
            activate(event.id);
    }
    if (!events.isEmpty() && errors.size() == events.size())
        refuse(QStringLiteral("None of these menu entries exists"));
    return errors;
}

void DBusMenuExporter::announceAfterReply(const QList<int> &ids)
{
    // A host that hears "true" reads the entry again by itself and takes the
    // next LayoutUpdated for it as the one answering its call (a Qt host
    // drops it unread). Without that one it would drop the next real
    // change instead and show the old menu at the next opening. Sent at
    // the revision the host has read, so hosts that go by the revision
    // read nothing again.
    QTimer::singleShot(0, this, [this, ids] {
        // Checked when the timer fires, as another update() may have dropped the entry by then.
        for (int id : ids) {
            if (m_entries.contains(id))
                Q_EMIT LayoutUpdated(m_revision, id);
        }
    });
}

bool DBusMenuExporter::AboutToShow(int id)
{
    if (!m_entries.contains(id))
        return false;
    // True when the host's copy of this menu is out of date: what it must
    // read again has been announced by the time this answer arrives. An
    // entry gone meanwhile leaves with its parent's LayoutUpdated.
    const QSet<int> changed = update(true);
    // The entry is looked up a second time because the update may have removed it.
    const bool stale = m_entries.contains(id) && covers(id, changed);
    if (stale)
        announceAfterReply({id});
    return stale;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
{
    idErrors.clear();
    QList<int> known;
    // Sorted out before the update, so idErrors names the entries unknown at the time of the call.
    // One that vanishes during the update is neither an error nor stale.
    for (int id : ids) {
        if (m_entries.contains(id))
            known.append(id);
        else
            idErrors.append(id);
    }
    if (known.isEmpty()) {
        if (!ids.isEmpty())
            refuse(QStringLiteral("None of these menu entries exists"));
        return {};
    }
    // One rebuild serves the whole group, and each id is then tested against the same set of
    // changes.
    const QSet<int> changed = update(true);
    QList<int> stale;
    for (int id : std::as_const(known)) {
        if (m_entries.contains(id) && covers(id, changed))
            stale.append(id);
    }
    if (!stale.isEmpty())
        announceAfterReply(stale);
    return stale;
}

} // namespace Platform
