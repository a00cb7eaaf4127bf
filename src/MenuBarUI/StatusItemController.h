#pragma once
#include "MenuBarUI/MenuBarContentBuilder.h"
#include "MenuBarUI/MenuBarLayout.h"
#include "MenuBarUI/SquareIcon.h"
#include "Platform/Gui/MenuModel.h"
#include "Platform/Gui/StatusBar.h"
#include "UsageCore/Clock.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace MenuBarUI {

// Keeps one status item per shown menu-bar item in step with the layout:
// removes the items that left, creates the new ones, redraws all of them,
// and shows a logo item when the layout has nothing to show. Routes clicks
// to a primary callback or a menu, and rebuilds every item one second after
// the last of a burst of screen changes.
class StatusItemController final : public QObject {
    Q_OBJECT
public:
    using PrimaryClick = std::function<void(Platform::StatusItem *)>;

    // The bar and the clock must outlive the controller.
    StatusItemController(Platform::StatusBar *statusBar, const UsageCore::Clock *clock,
                         QObject *parent = nullptr);
    ~StatusItemController() override;

    std::shared_ptr<Platform::MenuModel> menu() const { return m_menu; }
    void setMenu(std::shared_ptr<Platform::MenuModel> menu);
    std::shared_ptr<Platform::MenuModel> secondaryMenu() const { return m_secondaryMenu; }
    void setSecondaryMenu(std::shared_ptr<Platform::MenuModel> menu);
    const PrimaryClick &onPrimaryClick() const { return m_onPrimaryClick; }
    void setOnPrimaryClick(PrimaryClick callback);
    // The host's menu asked to show the usage (its "Show Usage" entry);
    // without a callback it counts as a primary click.
    void setOnShowRequest(PrimaryClick callback) { m_onShowRequest = std::move(callback); }
    // Whether an account has to be signed in again; its items' square
    // icons then show "!". Read at every redraw.
    void setNeedsSignIn(std::function<bool(const UsageCore::AccountID &)> lookup);

    // Shows the layout: the lookup is kept for later redraws.
    void apply(const MenuBarLayout &layout, UsageCore::Timestamp now,
               MenuBarRenderer::ReadingLookup reading);
    // Applies the last layout again at the current time; nothing before
    // the first apply or after removeAll.
    void redraw();
    // Removes every status item and creates them again from the last layout.
    void rebuild();
    // Removes every status item and forgets the last layout and lookup.
    void removeAll();

    // The leftmost item on screen (the fallback item included), or null.
    Platform::StatusItem *firstButton() const;
    QSet<QUuid> visibleItemIDs() const;
    int rebuildCount() const { return m_rebuildCount; }
    // The logo item shown while the layout has nothing to show, or null.
    Platform::StatusItem *fallbackItem() const { return m_fallbackItem; }
    Platform::StatusItem *statusItem(const QUuid &id) const { return m_statusItems.value(id); }

    static QString autosaveName(const QUuid &id);
    static inline const QString fallbackAutosaveName = QStringLiteral("countwren.fallback");

private:
    void attachMenus();
    void attach(Platform::StatusItem *item);
    void createItem(const QUuid &id);
    void removeItem(const QUuid &id);
    void render(const MenuBarItem &item, const MenuBarAppearance &appearance,
                UsageCore::Timestamp now, const MenuBarRenderer::ReadingLookup &reading);
    void updateFallback(bool visible);
    void redrawItem(const QUuid &id);
    void scheduleRebuild();
    void clicked(Platform::StatusItem *item, Qt::KeyboardModifiers modifiers);
    void showRequested(Platform::StatusItem *item);
    void connectClicks(Platform::StatusItem *item);
    bool owns(Platform::StatusItem *item) const;

    // What an item's pictures, label and tool tip were last made from.
    struct Drawn {
        MenuBarContent content;
        MenuBarStyle style;
        MenuBarAppearance appearance;
        Platform::Appearance panel;
        SquareIconContent square;
        QString title;
        friend bool operator==(const Drawn &, const Drawn &) = default;
    };

    QHash<QUuid, Platform::StatusItem *> m_statusItems;
    QHash<QUuid, Drawn> m_drawn;
    QList<QUuid> m_order; // creation order, for a stable firstButton tie-break
    Platform::StatusItem *m_fallbackItem = nullptr;
    Platform::StatusBar *m_statusBar;
    const UsageCore::Clock *m_clock;
    std::optional<MenuBarLayout> m_lastLayout;
    MenuBarRenderer::ReadingLookup m_lastReading;
    QTimer m_rebuildTimer;
    std::shared_ptr<Platform::MenuModel> m_menu;
    std::shared_ptr<Platform::MenuModel> m_secondaryMenu;
    PrimaryClick m_onPrimaryClick;
    PrimaryClick m_onShowRequest;
    std::function<bool(const UsageCore::AccountID &)> m_needsSignIn;
    int m_rebuildCount = 0;
    bool m_severalItems = false;
};

} // namespace MenuBarUI
