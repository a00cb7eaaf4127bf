#pragma once
#include "Platform/Gui/StatusItem.h"

#include <QPointer>
#include <QSystemTrayIcon>

class QMenu;

namespace Platform {

class TrayStatusBar;

// A status item shown as one QSystemTrayIcon (a StatusNotifierItem, or an
// XEmbed icon when no watcher runs).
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
    void setAccessibilityLabel(const QString &text) override { m_accessibilityLabel = text; }
    QString accessibilityLabel() const override { return m_accessibilityLabel; }
    void setMenu(std::shared_ptr<MenuModel> menu) override;
    std::shared_ptr<MenuModel> menu() const override { return m_menu; }
    void setRoutesClicks(bool routes) override { m_routesClicks = routes; }
    bool routesClicks() const override { return m_routesClicks; }
    void popUpMenu(std::shared_ptr<MenuModel> menu) override;
    std::optional<QRect> anchor() const override;
    Appearance appearance() const override;

    // Draws the image again (ratio or appearance changed).
    void refreshIcon();
    // Rebuilds the context menu now, for hosts that read it without asking.
    void refreshMenu();
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // The pixels last handed to the tray (after template recolouring).
    QImage shownImage() const { return m_shown; }

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QString m_autosaveName;
    QPointer<TrayStatusBar> m_bar;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_contextMenu = nullptr;
    QMenu *m_popupMenu = nullptr;
    StatusImage m_image;
    QImage m_shown;
    QString m_toolTip;
    QString m_accessibilityLabel;
    std::shared_ptr<MenuModel> m_menu;
    std::shared_ptr<MenuModel> m_popupModel;
    bool m_routesClicks = false;
    std::optional<QRect> m_lastClick;
};

} // namespace Platform
