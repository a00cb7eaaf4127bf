#pragma once

// A panel's copy of an exported com.canonical.dbusmenu menu, kept the way
// panel hosts keep it: the whole tree read once, entries kept by number,
// LayoutUpdated answered by reading that entry's part again and merging it
// by number, ItemsPropertiesUpdated applied as a patch. As in the hosts,
// an entry's kind (its "type", "toggle-type" and "children-display") is
// fixed when the entry is first seen. Every call is asynchronous, so the
// menu may live in this very process.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class HostMenu : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QVariantMap properties;
        QList<int> children;
    };

    // Reads the menu at `path` of `service` through `connection`, which
    // must not be the menu's own.
    HostMenu(QDBusConnection connection, QString service, QString path, QObject *parent = nullptr);

    // Listens to the menu's signals and reads the whole tree.
    bool load();
    // Applies the signals received so far, in order (after `ms` of events).
    bool sync(int ms = 200);
    // Opens the submenu of `id` as a host does: AboutToShow, and the
    // submenu read again when that says it changed or it is empty.
    bool open(int id);

    // The entries as the host holds them; 0 is the root.
    const QHash<int, Entry> &entries() const { return m_entries; }
    // What the host shows for an entry: its label without mnemonic marks,
    // "-" for a separator.
    QString title(int id) const;
    // The tree below `id` as indented lines: title, kind, tick, enabled.
    QStringList outline(int id = 0, int depth = 0) const;
    // Every entry below the root, parents before children.
    QList<int> ids() const;

    // A click as Event, or in one EventGroup with clicks on `alsoSent` and
    // a "hovered" on the root; the group's id errors are returned ({-1}:
    // the call failed).
    bool click(int id);
    QList<int> clickGroup(int id, const QList<int> &alsoSent);
    // The fresh tree as the menu gives it now, and the revision it says.
    static bool readTree(QDBusConnection connection, const QString &service, const QString &path, int parent,
                         QHash<int, Entry> &into, uint *revision = nullptr);

    int layoutUpdates() const { return m_layoutUpdates; }
    int propertyUpdates() const { return m_propertyUpdates; }
    QString error() const { return m_error; }

private Q_SLOTS:
    void onLayoutUpdated(const QDBusMessage &message);
    void onItemsPropertiesUpdated(const QDBusMessage &message);

private:
    QDBusMessage call(const QString &method, const QVariantList &arguments);
    bool merge(int parent);
    void forgetUnreachable();

    QDBusConnection m_connection;
    QString m_service;
    QString m_path;
    QHash<int, Entry> m_entries;
    QList<QDBusMessage> m_pending;
    int m_layoutUpdates = 0;
    int m_propertyUpdates = 0;
    QString m_error;
};
