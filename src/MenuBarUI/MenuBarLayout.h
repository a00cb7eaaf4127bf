#pragma once

#include "MenuBarUI/MenuBarAppearance.h"
#include "MenuBarUI/MenuBarItem.h"
#include "UsageCore/AccountID.h"
#include "UsageCore/MetricID.h"
#include "UsageCore/MetricRef.h"
#include "UsageCore/ProviderID.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QUuid>

#include <functional>
#include <optional>

namespace MenuBarUI {

// What the menu bar shows: one status item per entry of `items`, plus the
// appearance they share. Stored as "menubar-layout.json" (store version 1).
//
// Every edit returns a new layout and leaves this one unchanged; edits never
// touch `version` or `appearance`. They keep a ref in at most one item, drop
// the slot label of a ref taken out of its item, and drop items left empty.
struct MenuBarLayout
{
    static constexpr qint64 currentVersion = 1;

    qint64 version = currentVersion;
    QList<MenuBarItem> items;
    MenuBarAppearance appearance;

    MenuBarLayout() = default;
    MenuBarLayout(QList<MenuBarItem> items, MenuBarAppearance appearance);

    // Every ref the layout shows, each once, items and refs in order.
    QList<UsageCore::MetricRef> allRefs() const;

    // The items that get a status item: of items sharing an id only the
    // first, which is also the one every edit by id changes.
    QList<MenuBarItem> shownItems() const;

    // --- File form ---------------------------------------------------------

    // "version", "items" (always, also empty) and "appearance".
    QJsonObject toJson() const;
    // Lenient: throws DecodingError only when the value is not an object.
    // Missing or unreadable keys take their defaults, unreadable items,
    // refs and slot labels are dropped one by one, and an item whose id an
    // earlier item already has is dropped (it could never be shown).
    static MenuBarLayout fromJson(const QJsonValue &value);

    // --- Queries -------------------------------------------------------------

    // True when some item shows the ref.
    bool contains(const UsageCore::MetricRef &ref) const;
    // Position of the first item with that id.
    std::optional<qsizetype> indexOf(const QUuid &id) const;

    // --- Edits ---------------------------------------------------------------

    // The ref taken away if shown, else appended to the first item (or one
    // new item when there is none).
    MenuBarLayout toggling(const UsageCore::MetricRef &ref) const;
    // The ref taken out of the first item that shows it.
    MenuBarLayout removingRef(const UsageCore::MetricRef &ref) const;
    // Every given ref that is not shown yet, appended in order.
    MenuBarLayout adding(const QList<UsageCore::MetricRef> &refs) const;
    // The first item with that id changed in place, then cleaned: slot
    // labels of refs it no longer shows go, and it goes when left empty.
    MenuBarLayout updatingItem(const QUuid &id, const std::function<void(MenuBarItem &)> &change) const;
    // The ref taken out of that item, or moved into it from wherever it is.
    MenuBarLayout togglingRef(const UsageCore::MetricRef &ref, const QUuid &itemId) const;
    // One more item at the end showing the refs (repeats removed), which
    // leave the items that showed them.
    MenuBarLayout addingItem(const QList<UsageCore::MetricRef> &refs, MenuBarStyle style) const;
    // Without every item of that id.
    MenuBarLayout removingItem(const QUuid &id) const;
    // That item replaced by one item per ref; the first keeps its id.
    MenuBarLayout splittingItem(const QUuid &id) const;
    // One item holding the refs of all items, first item's settings.
    MenuBarLayout mergingAll() const;
    // Without any ref or slot label of that account; empty items go.
    MenuBarLayout removing(const UsageCore::AccountID &account) const;

    // --- Ready-made refs and layouts ----------------------------------------

    static QList<UsageCore::MetricRef> defaultRefs(UsageCore::ProviderID provider,
                                                   const UsageCore::AccountID &account);
    // The defaults the account actually reports; the first available metric
    // when it reports none of them; all defaults when nothing is known yet.
    static QList<UsageCore::MetricRef> defaultRefs(UsageCore::ProviderID provider,
                                                   const UsageCore::AccountID &account,
                                                   const QList<UsageCore::MetricID> &available);
    static MenuBarLayout claudeDefault(const UsageCore::AccountID &account);
    static MenuBarLayout sample(const UsageCore::AccountID &claude, const UsageCore::AccountID &codex);

    friend bool operator==(const MenuBarLayout &, const MenuBarLayout &) = default;
};

} // namespace MenuBarUI
