#pragma once
#include "Platform/Gui/DBusMenuExporter.h"
#include "Platform/Gui/StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QTimer>

class QDBusServiceWatcher;

namespace Platform {

// One org.kde.StatusNotifierItem on the session bus, on a connection and
// bus name of its own ("org.kde.StatusNotifierItem-<pid>-<n>"), with its
// menu as a com.canonical.dbusmenu object. It registers with the
// StatusNotifierWatcher whenever one holds the name, and never waits for an
// answer: a host calling us while we wait on it would stall both.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(Platform::StatusNotifierPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ iconName)
    Q_PROPERTY(Platform::StatusNotifierPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ iconName)
    Q_PROPERTY(Platform::StatusNotifierPixmapList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString IconAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(QString AttentionAccessibleDesc READ accessibleDescription)
    Q_PROPERTY(QString IconThemePath READ iconName)
    Q_PROPERTY(Platform::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString menuPath = QStringLiteral("/MenuBar");
    // The square sizes every icon is drawn at.
    static QList<int> iconSizes();

    explicit StatusNotifierItem(const QString &id, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether the item is on the bus (a session bus was reachable).
    bool isExported() const { return m_exported; }
    QString serviceName() const { return m_serviceName; }
    DBusMenuExporter *menuExporter() const { return m_menu; }

    // Every setter changes the property at once and tells the hosts when
    // control returns to the event loop: a host reading any property on
    // any of the signals reads the item as a whole, never half changed.

    // The icon, one square picture for each size of iconSizes().
    void setIcon(const QList<QImage> &images);
    // The icon's spoken description (the item's sentences); hosts re-read
    // it with the icon.
    void setAccessibleDescription(const QString &text);
    // Plain text: hosts render the tool tip as markup, so it is escaped
    // on the way out.
    void setToolTip(const QString &text);
    // The item's name in the host's lists ("Tallybird" when it stands
    // alone).
    void setTitle(const QString &title);
    // The label beside the icon and its widest form; hosts are told by
    // XAyatanaNewLabel, PropertiesChanged and NewTitle (each listens to
    // another).
    void setLabel(const QString &label, const QString &guide);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_id; }
    QString title() const { return m_title; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return {}; }
    StatusNotifierPixmapList iconPixmap() const { return m_pixmaps; }
    StatusNotifierPixmapList noPixmaps() const { return {}; }
    StatusNotifierToolTip toolTip() const;
    QString accessibleDescription() const { return m_accessibleDescription; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(menuPath); }
    QString label() const { return m_label; }
    QString labelGuide() const { return m_labelGuide; }

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void XAyatanaSecondaryActivate(uint timestamp);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString &orientation);

Q_SIGNALS:
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewStatus(const QString &status);
    Q_SCRIPTABLE void XAyatanaNewLabel(const QString &label, const QString &guide);

    // For the owner, after the host's call has been answered.
    void activateRequested(QPoint where);
    void contextMenuRequested(QPoint where);

private:
    void registerWithWatcher();
    // Sends the signals of everything changed since the last time.
    void announceChanges();

    QString m_id;
    QString m_connectionName;
    QString m_serviceName;
    QDBusConnection m_connection{QString()};
    bool m_exported = false;
    DBusMenuExporter *m_menu = nullptr;
    QDBusServiceWatcher *m_watcher = nullptr;
    StatusNotifierPixmapList m_pixmaps;
    QString m_accessibleDescription = QStringLiteral("Tallybird");
    QString m_toolTip;
    QString m_title = QStringLiteral("Tallybird");
    QString m_label;
    QString m_labelGuide;
    QTimer m_announce;
    bool m_iconChanged = false;
    bool m_toolTipChanged = false;
    bool m_titleChanged = false;
    bool m_labelChanged = false;
};

} // namespace Platform
