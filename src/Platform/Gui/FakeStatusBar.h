#pragma once
#include "Platform/Gui/StatusBar.h"

#include <QList>
#include <QStringList>

namespace Platform {

class FakeStatusBar;

// A status item that only records what is done to it, for tests.
class FakeStatusItem final : public StatusItem {
    Q_OBJECT
public:
    FakeStatusItem(const QString &autosaveName, FakeStatusBar *bar);

    QString autosaveName() const override { return m_autosaveName; }
    void setImage(const StatusImage &image) override;
    StatusImage image() const override { return m_image; }
    void setToolTip(const QString &text) override { m_toolTip = text; }
    QString toolTip() const override { return m_toolTip; }
    void setAccessibilityLabel(const QString &text) override { m_accessibilityLabel = text; }
    QString accessibilityLabel() const override { return m_accessibilityLabel; }
    void setTitle(const QString &title) override { m_title = title; }
    QString title() const override { return m_title; }
    // Like a host that reads the menu without asking: the model is rebuilt
    // (into a copy) and its top-level titles are kept as the host shows them.
    void setMenu(std::shared_ptr<MenuModel> menu) override;
    std::shared_ptr<MenuModel> menu() const override { return m_menu; }
    void setRoutesClicks(bool routes) override { m_routesClicks = routes; }
    bool routesClicks() const override { return m_routesClicks; }
    void popUpMenu(std::shared_ptr<MenuModel> menu) override;
    std::optional<QRect> anchor() const override { return m_anchor; }
    Appearance appearance() const override;

    // What a host would do on a primary click (optionally with modifiers)
    // and on a context click.
    void click(Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void contextClick();
    void setAnchor(std::optional<QRect> anchor) { m_anchor = anchor; }

    int imageCount() const { return m_imageCount; }
    // The menu's top-level titles as of the last setMenu (separators empty).
    QStringList menuTitlesRead() const { return m_menuTitlesRead; }
    // Every menu opened by this item, in order (popups and context menus).
    QList<std::shared_ptr<MenuModel>> openedMenus;

private:
    QString m_autosaveName;
    FakeStatusBar *m_bar;
    StatusImage m_image;
    int m_imageCount = 0;
    QString m_toolTip;
    QString m_accessibilityLabel;
    QString m_title = QStringLiteral("Tallybird");
    std::shared_ptr<MenuModel> m_menu;
    QStringList m_menuTitlesRead;
    bool m_routesClicks = false;
    std::optional<QRect> m_anchor;
};

// A status bar that records creations and removals, for tests.
class FakeStatusBar final : public StatusBar {
    Q_OBJECT
public:
    using StatusBar::StatusBar;

    StatusItem *createItem(const QString &autosaveName) override;
    void removeItem(StatusItem *item) override;
    Appearance appearance() const override { return m_appearance; }
    void setAppearance(Appearance appearance) override;

    void emitScreensChanged() { Q_EMIT screensChanged(); }
    // Items currently shown, in creation order.
    QList<FakeStatusItem *> items() const { return m_items; }
    FakeStatusItem *item(const QString &autosaveName) const;
    // "create <name>" / "remove <name>" lines, in order.
    QStringList log;
    int createdCount() const { return m_created; }

private:
    QList<FakeStatusItem *> m_items;
    Appearance m_appearance = Appearance::light;
    int m_created = 0;
};

} // namespace Platform
