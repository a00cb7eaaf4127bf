#pragma once
#include "Platform/Gui/DBusMenuTypes.h"
#include "Platform/Gui/MenuModel.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QSet>
#include <memory>

namespace Platform {

// Publishes a MenuModel as a com.canonical.dbusmenu object (version 4), the
// menu a StatusNotifierItem host shows. Hosts keep the entries they read by
// number, patch them from our signals and click with the numbers they hold,
// so a number stands for one entry for the life of the process: entries are
// told apart by a key made of the path of their parents, their kind and
// their identity (MenuItem::identity, else the title); an entry keeps its
// number while it exists and gets it back when it returns, and the number
// never names another entry. "clicked" runs the action of the entry that
// holds the number now, after the reply is sent, and nothing while that
// entry is gone. AboutToShow rebuilds the menu and answers true when the
// host's copy of that entry's menu is out of date; a LayoutUpdated for the
// entry follows that answer, as hosts expect. The bus has no headers,
// indentation or mixed state: headers are disabled entries, indentation is
// dropped and mixed reads unchecked.
class DBusMenuExporter final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuExporter(QObject *parent = nullptr);

    // Exports this object at `path` on `connection`.
    bool exportOn(QDBusConnection connection, const QString &path);
    void unexport();

    // The model shown (null: an empty menu) and the entries placed before
    // its own. Takes effect at the next refresh.
    void setModel(std::shared_ptr<MenuModel> model);
    void setLeadingItems(QList<MenuItem> items);

    // Reads the entries again (rebuilding the model first when asked) and
    // tells the host what changed: ItemsPropertiesUpdated for entries that
    // stay but read differently, then one LayoutUpdated for each entry
    // whose list of children changed. True when anything changed.
    bool refresh(bool rebuildModel);

    uint revision() const { return m_revision; }

    uint version() const { return 4; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // The D-Bus properties of one model entry.
    static QVariantMap propertiesOf(const MenuItem &item);

    // How a host names the key of an entry's "shortcut": Qt hosts read
    // Qt's names (Control, ","), GTK hosts GDK's (Control, "comma"), and
    // neither reads the other's for a sign. Each host is answered in its
    // own; signals carry Qt's.
    enum class KeyNames { qt, gdk };
    static DBusMenuShortcut shortcutOf(const QKeySequence &key, KeyNames names);
    // The names a process reads, from its memory map (/proc/<pid>/maps):
    // GDK's for one with GTK and without Qt, else Qt's.
    static KeyNames keyNamesOf(const QByteArray &memoryMap);

public Q_SLOTS:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                Platform::DBusMenuLayoutItem &layout);
    Q_SCRIPTABLE Platform::DBusMenuItemPropertiesList GetGroupProperties(const QList<int> &ids,
                                                                         const QStringList &propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString &name);
    Q_SCRIPTABLE void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const Platform::DBusMenuEventList &events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors);

Q_SIGNALS:
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemsPropertiesUpdated(const Platform::DBusMenuItemPropertiesList &updatedProps,
                                             const Platform::DBusMenuItemKeysList &removedProps);
    // Asks the host to open the menu at this entry; never sent, as nothing
    // here opens the panel's menu by itself.
    Q_SCRIPTABLE void ItemActivationRequested(int id, uint timestamp);

private:
    struct Entry {
        MenuItem item;
        QString key;
        int parent = -1;
        QVariantMap properties;
        QList<int> children;
    };

    void flatten(int parentId, const QList<MenuItem> &items, QHash<int, Entry> &into);
    // Rebuilds (when asked) and publishes; the entries that now read or
    // hold differently than the host last heard.
    QSet<int> update(bool rebuildModel);
    // Whether `id` or an entry below it is among `changed`.
    bool covers(int id, const QSet<int> &changed) const;
    DBusMenuLayoutItem layoutOf(int id, int depth, const QStringList &names, KeyNames keyNames) const;
    static QVariantMap filtered(const QVariantMap &properties, const QStringList &names);
    // The properties named (all when none is) as the caller reads them.
    static QVariantMap propertiesFor(const Entry &entry, const QStringList &names, KeyNames keyNames);
    // The key names of the host making the current call, looked up once
    // per caller.
    KeyNames callerKeyNames();
    // One LayoutUpdated for each of `ids` once the current call's reply
    // has gone out.
    void announceAfterReply(const QList<int> &ids);
    void activate(int id);
    void refuse(const QString &message);

    std::shared_ptr<MenuModel> m_model;
    QList<MenuItem> m_leading;
    QHash<int, Entry> m_entries;
    // Every key ever shown and its number; kept for the life of the object.
    QHash<QString, int> m_ids;
    QHash<QString, KeyNames> m_callerKeyNames;
    int m_nextId = 1;
    uint m_revision = 1;
    QDBusConnection m_connection{QString()};
    QString m_path;
};

} // namespace Platform
