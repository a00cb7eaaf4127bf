#pragma once
#include "Platform/Gui/StatusItem.h"

#include <QPointer>
#include <QSystemTrayIcon>

class QMenu;

namespace Platform {

class StatusNotifierItem;
class TrayStatusBar;

// A status item in the panel: our own StatusNotifierItem (square icon,
// label, menu over D-Bus) while a StatusNotifierWatcher runs, else one
// QSystemTrayIcon (XEmbed) showing the square icon.
class TrayStatusItem final : public StatusItem {
    Q_OBJECT
public:
    TrayStatusItem(const QString &autosaveName, TrayStatusBar *bar);
    ~TrayStatusItem() override;

    QString autosaveName() const override { return m_autosaveName; }
    void setImage(const StatusImage &image) override;
    StatusImage image() const override { return m_image; }
    void setToolTip(const QString &text) override;
    QString toolTip() const override { return m_toolTip; }
    void setAccessibilityLabel(const QString &text) override;
    QString accessibilityLabel() const override { return m_accessibilityLabel; }
    void setTitle(const QString &title) override;
    QString title() const override { return m_title; }
    void setMenu(std::shared_ptr<MenuModel> menu) override;
    std::shared_ptr<MenuModel> menu() const override { return m_menu; }
    void setRoutesClicks(bool routes) override;
    bool routesClicks() const override { return m_routesClicks; }
    void popUpMenu(std::shared_ptr<MenuModel> menu) override;
    std::optional<QRect> anchor() const override;
    Appearance appearance() const override;

    // Draws the image again (ratio or appearance changed).
    void refreshIcon();
    // Rebuilds the context menu now, for hosts that read it without asking.
    void refreshMenu();
    // The XEmbed icon; null while the item is a StatusNotifierItem.
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // The StatusNotifierItem; null without a session bus.
    StatusNotifierItem *notifierItem() const { return m_notifier; }
    // The wide image last drawn (after template recolouring).
    QImage shownImage() const { return m_shown; }
    // A watcher took over: the XEmbed icon goes.
    void dropTrayIcon();

private:
    void makeTrayIcon();
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void primaryClick(std::optional<QPoint> where);
    void popUpMenuAt(std::shared_ptr<MenuModel> menu, const QPoint &where);
    void updateLeadingItems();

    QString m_autosaveName;
    QPointer<TrayStatusBar> m_bar;
    QSystemTrayIcon *m_tray = nullptr;
    StatusNotifierItem *m_notifier = nullptr;
    QMenu *m_contextMenu = nullptr;
    QMenu *m_popupMenu = nullptr;
    StatusImage m_image;
    QImage m_shown;
    QString m_toolTip;
    QString m_accessibilityLabel;
    QString m_title = QStringLiteral("Tallybird");
    std::shared_ptr<MenuModel> m_menu;
    std::shared_ptr<MenuModel> m_popupModel;
    bool m_routesClicks = false;
    std::optional<QRect> m_lastClick;
};

} // namespace Platform
