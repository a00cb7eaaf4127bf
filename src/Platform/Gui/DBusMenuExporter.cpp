#include "Platform/Gui/DBusMenuExporter.h"

#include <QBuffer>
#include <QDBusMessage>
#include <QKeyCombination>
#include <QPointer>
#include <QTimer>

namespace Platform {

namespace {

// Underscores mark mnemonics on this bus; a literal one is doubled.
QString busLabel(const QString &title)
{
    QString text = title;
    text.replace(QLatin1Char('_'), QLatin1String("__"));
    return text;
}

DBusMenuShortcut shortcutOf(const QKeySequence &key)
{
    DBusMenuShortcut out;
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
        keys.append(QKeySequence(combination.key()).toString(QKeySequence::PortableText));
        out.append(keys);
    }
    return out;
}

} // namespace

DBusMenuExporter::DBusMenuExporter(QObject *parent) : QObject(parent)
{
    registerDBusMenuTypes();
    refresh(false);
}

bool DBusMenuExporter::exportOn(QDBusConnection connection, const QString &path)
{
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
    if (!m_path.isEmpty() && m_connection.isConnected())
        m_connection.unregisterObject(m_path);
    m_path.clear();
}

void DBusMenuExporter::setModel(std::shared_ptr<MenuModel> model)
{
    m_model = std::move(model);
}

void DBusMenuExporter::setLeadingItems(QList<MenuItem> items)
{
    m_leading = std::move(items);
}

QVariantMap DBusMenuExporter::propertiesOf(const MenuItem &item)
{
    QVariantMap props;
    if (item.isSeparator) {
        props.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return props;
    }
    props.insert(QStringLiteral("label"), busLabel(item.title));
    if (!item.enabled || item.isHeader)
        props.insert(QStringLiteral("enabled"), false);
    if (item.checkable || item.check != MenuItem::Check::off) {
        props.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        props.insert(QStringLiteral("toggle-state"), item.check == MenuItem::Check::on ? 1 : 0);
    }
    if (!item.key.isEmpty())
        props.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcutOf(item.key)));
    if (!item.image.isNull()) {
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

void DBusMenuExporter::flatten(int parentId, const QList<MenuItem> &items, QHash<int, Entry> &into,
                               int &next) const
{
    for (const MenuItem &item : items) {
        const int id = next++;
        Entry entry;
        entry.item = item;
        entry.properties = propertiesOf(item);
        into.insert(id, entry);
        into[parentId].children.append(id);
        if (item.submenu)
            flatten(id, item.submenu->items, into, next);
    }
}

bool DBusMenuExporter::refresh(bool rebuildModel)
{
    if (rebuildModel && m_model)
        m_model->rebuild();
    QHash<int, Entry> entries;
    Entry root;
    root.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    entries.insert(0, root);
    int next = 1;
    flatten(0, m_leading, entries, next);
    if (m_model)
        flatten(0, m_model->items, entries, next);

    QHash<int, QList<int>> oldShape, newShape;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        oldShape.insert(it.key(), it->children);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        newShape.insert(it.key(), it->children);
    bool shapeChanged = oldShape != newShape;
    DBusMenuItemPropertiesList updated;
    DBusMenuItemKeysList removed;
    if (!shapeChanged) {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const QVariantMap &before = m_entries.value(it.key()).properties;
            if (before == it->properties)
                continue;
            // A separator that became an entry (or back) changes its type:
            // the host has to read the layout again.
            if (before.value(QStringLiteral("type")) != it->properties.value(QStringLiteral("type"))) {
                shapeChanged = true;
                break;
            }
            updated.append({it.key(), it->properties});
            QStringList gone;
            for (auto key = before.cbegin(); key != before.cend(); ++key) {
                if (!it->properties.contains(key.key()))
                    gone.append(key.key());
            }
            if (!gone.isEmpty())
                removed.append({it.key(), gone});
        }
    }
    m_entries = std::move(entries);
    if (shapeChanged) {
        ++m_revision;
        Q_EMIT LayoutUpdated(m_revision, 0);
        return true;
    }
    if (!updated.isEmpty() || !removed.isEmpty()) {
        Q_EMIT ItemsPropertiesUpdated(updated, removed);
        return true;
    }
    return false;
}

QVariantMap DBusMenuExporter::filtered(const QVariantMap &properties, const QStringList &names)
{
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

DBusMenuLayoutItem DBusMenuExporter::layoutOf(int id, int depth, const QStringList &names) const
{
    DBusMenuLayoutItem out;
    out.id = id;
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        return out;
    out.properties = filtered(it->properties, names);
    if (depth == 0)
        return out;
    for (int child : it->children)
        out.children.append(layoutOf(child, depth < 0 ? -1 : depth - 1, names));
    return out;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                 DBusMenuLayoutItem &layout)
{
    layout = layoutOf(parentId, recursionDepth, propertyNames);
    return m_revision;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int> &ids,
                                                                const QStringList &propertyNames)
{
    QList<int> wanted = ids;
    if (wanted.isEmpty()) {
        wanted = m_entries.keys();
        std::sort(wanted.begin(), wanted.end());
    }
    DBusMenuItemPropertiesList out;
    for (int id : std::as_const(wanted)) {
        const auto it = m_entries.constFind(id);
        if (it != m_entries.cend())
            out.append({id, filtered(it->properties, propertyNames)});
    }
    return out;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString &name)
{
    return QDBusVariant(m_entries.value(id).properties.value(name));
}

bool DBusMenuExporter::activate(int id)
{
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend() || id == 0)
        return false;
    const MenuItem &item = it->item;
    if (!item.enabled || item.isHeader || item.isSeparator || !item.action)
        return true;
    // After the reply: an action may open a window or a nested loop, and
    // the host waits for this answer.
    std::function<void()> run = item.action;
    QTimer::singleShot(0, this, [run] { run(); });
    return true;
}

void DBusMenuExporter::Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp)
{
    Q_UNUSED(data);
    Q_UNUSED(timestamp);
    if (eventId == QLatin1String("clicked"))
        activate(id);
}

QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList &events)
{
    QList<int> errors;
    for (const DBusMenuEvent &event : events) {
        if (!m_entries.contains(event.id)) {
            errors.append(event.id);
            continue;
        }
        if (event.eventId == QLatin1String("clicked"))
            activate(event.id);
    }
    return errors;
}

bool DBusMenuExporter::AboutToShow(int id)
{
    Q_UNUSED(id);
    return refresh(true);
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
{
    idErrors.clear();
    QList<int> known;
    for (int id : ids) {
        if (m_entries.contains(id))
            known.append(id);
        else
            idErrors.append(id);
    }
    return refresh(true) ? known : QList<int>();
}

} // namespace Platform
