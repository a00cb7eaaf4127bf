#pragma once
#include "Platform/Gui/SystemColor.h"
#include "Platform/Gui/MenuModel.h"
#include "Platform/Gui/StatusImage.h"

#include <QObject>
#include <QRect>
#include <memory>
#include <optional>

namespace Platform {

// One icon in the panel's tray, standing for one menu-bar item.
class StatusItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString autosaveName() const = 0;

    virtual void setImage(const StatusImage &image) = 0;
    virtual StatusImage image() const = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual QString toolTip() const = 0;
    virtual void setAccessibilityLabel(const QString &text) = 0;
    virtual QString accessibilityLabel() const = 0;
    // The item's name where the host lists its items.
    virtual void setTitle(const QString &title) = 0;
    virtual QString title() const = 0;

    // The menu the host shows on a context click; while clicks are not
    // routed it also opens on a primary click. Null: no menu.
    virtual void setMenu(std::shared_ptr<MenuModel> menu) = 0;
    virtual std::shared_ptr<MenuModel> menu() const = 0;
    // Routed: a primary click emits clicked() instead of opening the menu.
    virtual void setRoutesClicks(bool routes) = 0;
    virtual bool routesClicks() const = 0;
    // Opens `menu` at the item (or the cursor) without blocking.
    virtual void popUpMenu(std::shared_ptr<MenuModel> menu) = 0;

    // Where the item is on screen: its icon geometry when the host tells,
    // else the cursor position of its last click; none before that.
    virtual std::optional<QRect> anchor() const = 0;
    virtual Appearance appearance() const = 0;

Q_SIGNALS:
    // A routed primary click, with the keyboard modifiers held at that time.
    void clicked(Qt::KeyboardModifiers modifiers);
    // The item's effective appearance changed (light/dark panel).
    void appearanceChanged();
    // The host's menu asked for the usage to be shown (hosts that open the
    // menu on a primary click offer it as the menu's first entry).
    void showRequested();
};

} // namespace Platform
