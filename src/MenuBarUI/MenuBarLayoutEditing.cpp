// The edit operations of MenuBarLayout. Each works on a copy.
#include "MenuBarUI/MenuBarLayout.h"

namespace MenuBarUI {

using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::MetricRef;
using UsageCore::ProviderID;

namespace {

// Each call draws a fresh id, so two layouts built from the same refs do not compare equal. Label
// mode, showsReset and slotLabels stay at their defaults.
MenuBarItem newItem(QList<MetricRef> refs, MenuBarStyle style)
{
    MenuBarItem item;
    item.id = MenuBarItem::newId();
    item.refs = std::move(refs);
    item.style = style;
    return item;
}

// Position of the first item that shows the ref.
std::optional<qsizetype> indexShowing(const QList<MenuBarItem> &items, const MetricRef &ref)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].refs.contains(ref))
            return i;
    }
    return std::nullopt;
}

// Keeps the first occurrence of each ref in its place: A, B, A gives A, B.
QList<MetricRef> withoutRepeats(const QList<MetricRef> &refs)
{
    QList<MetricRef> result;
    for (const MetricRef &ref : refs) {
        if (!result.contains(ref))
            result.append(ref);
    }
    return result;
}

} // namespace

bool MenuBarLayout::contains(const MetricRef &ref) const
{
    return indexShowing(items, ref).has_value();
}

std::optional<qsizetype> MenuBarLayout::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].id == id)
            return i;
    }
    return std::nullopt;
}

// The common path for changing one item: removingRef and togglingRef only edit the refs in their
// callback and leave the clean-up to this method. An unknown id gives an unchanged copy, and the
// callback is not called.
MenuBarLayout MenuBarLayout::updatingItem(const QUuid &id, const std::function<void(MenuBarItem &)> &change) const
{
    const std::optional<qsizetype> index = indexOf(id);
    if (!index)
        return *this;
    MenuBarLayout copy = *this;
    MenuBarItem &item = copy.items[*index];
    change(item);
    // erase returns the entry after the removed one, so the loop steps forward itself only when it
    // keeps an entry; stepping after an erase as well would skip one.
    for (auto it = item.slotLabels.begin(); it != item.slotLabels.end();) {
        if (item.refs.contains(it.key()))
            ++it;
        else
            it = item.slotLabels.erase(it);
    }
    // item refers into copy.items, so it must not be used after this removal.
    if (item.refs.isEmpty())
        copy.items.removeAt(*index);
    return copy;
}

MenuBarLayout MenuBarLayout::removingRef(const MetricRef &ref) const
{
    const std::optional<qsizetype> index = indexShowing(items, ref);
    if (!index)
        return *this;
    return updatingItem(items[*index].id, [&ref](MenuBarItem &item) { item.refs.removeAll(ref); });
}

MenuBarLayout MenuBarLayout::toggling(const MetricRef &ref) const
{
    // contains looks through all items, so a ref shown by the third item is taken out there and
    // not added to the first.
    if (contains(ref))
        return removingRef(ref);
    MenuBarLayout copy = *this;
    if (copy.items.isEmpty())
        copy.items.append(newItem({ref}, MenuBarStyle::percent));
    else
        copy.items.first().refs.append(ref);
    return copy;
}

MenuBarLayout MenuBarLayout::adding(const QList<MetricRef> &refs) const
{
    MenuBarLayout layout = *this;
    for (const MetricRef &ref : refs) {
        // The check keeps toggling from taking away a ref that is already shown. It asks the
        // growing layout, not this one, so a ref given twice is added once; in an empty layout the
        // first ref creates the item and the next ones join it.
        if (!layout.contains(ref))
            layout = layout.toggling(ref);
    }
    return layout;
}

MenuBarLayout MenuBarLayout::togglingRef(const MetricRef &ref, const QUuid &itemId) const
{
    const std::optional<qsizetype> index = indexOf(itemId);
    if (!index)
        return *this;
    if (items[*index].refs.contains(ref))
        return updatingItem(itemId, [&ref](MenuBarItem &item) { item.refs.removeAll(ref); });
    // The removal comes first so that the ref leaves its old item, which disappears if that was
    // its last ref. Positions may shift then, so the target is looked up again by id. The slot
    // label from the old item is not carried along.
    return removingRef(ref).updatingItem(itemId, [&ref](MenuBarItem &item) { item.refs.append(ref); });
}

MenuBarLayout MenuBarLayout::addingItem(const QList<MetricRef> &refs, MenuBarStyle style) const
{
    const QList<MetricRef> unique = withoutRepeats(refs);
    // Without this, an empty list would add an item that shows nothing.
    if (unique.isEmpty())
        return *this;
    MenuBarLayout layout = *this;
    // Must run before the new item is appended: for a ref shown nowhere else, removingRef would
    // otherwise find it in the new item and take it out again.
    for (const MetricRef &ref : unique)
        layout = layout.removingRef(ref);
    layout.items.append(newItem(unique, style));
    return layout;
}

MenuBarLayout MenuBarLayout::removingItem(const QUuid &id) const
{
    MenuBarLayout copy = *this;
    copy.items.removeIf([&id](const MenuBarItem &item) { return item.id == id; });
    return copy;
}

MenuBarLayout MenuBarLayout::splittingItem(const QUuid &id) const
{
    const std::optional<qsizetype> index = indexOf(id);
    // With one ref or none there is nothing to split.
    if (!index || items[*index].refs.size() < 2)
        return *this;
    const MenuBarItem &original = items[*index];
    QList<MenuBarItem> pieces;
    for (qsizetype i = 0; i < original.refs.size(); ++i) {
        const MetricRef &ref = original.refs[i];
        MenuBarItem piece;
        piece.id = i == 0 ? original.id : MenuBarItem::newId();
        piece.refs = {ref};
        piece.style = original.style;
        piece.label = original.label;
        piece.showsReset = original.showsReset;
        const auto found = original.slotLabels.constFind(ref);
        if (found != original.slotLabels.constEnd())
            piece.slotLabels.insert(ref, found.value());
        pieces.append(piece);
    }
    MenuBarLayout copy = *this;
    copy.items.remove(*index);
    // original still refers to this layout, so changing the copy does not disturb it. Splitting
    // item 1 of items 0 to 2 with three refs puts the pieces at 1, 2 and 3, and the old item 2
    // ends up at 4.
    for (qsizetype i = 0; i < pieces.size(); ++i)
        copy.items.insert(*index + i, pieces[i]);
    return copy;
}

MenuBarLayout MenuBarLayout::mergingAll() const
{
    if (items.size() < 2)
        return *this;
    MenuBarItem merged = items.first();
    for (qsizetype i = 1; i < items.size(); ++i) {
        const MenuBarItem &later = items[i];
        for (const MetricRef &ref : later.refs) {
            // A ref already merged keeps its earlier label, or its lack of one. Refs A, B followed
            // by B, C give A, B, C, and only C's label comes from the second item.
            if (merged.refs.contains(ref))
                continue;
            merged.refs.append(ref);
            const auto found = later.slotLabels.constFind(ref);
            if (found != later.slotLabels.constEnd())
                merged.slotLabels.insert(ref, found.value());
        }
    }
    MenuBarLayout copy = *this;
    copy.items = {merged};
    return copy;
}

MenuBarLayout MenuBarLayout::removing(const AccountID &account) const
{
    MenuBarLayout copy = *this;
    for (MenuBarItem &item : copy.items) {
        item.refs.removeIf([&account](const MetricRef &ref) { return ref.account == account; });
        for (auto it = item.slotLabels.begin(); it != item.slotLabels.end();) {
            if (it.key().account == account)
                it = item.slotLabels.erase(it);
            else
                ++it;
        }
    }
    // Done after the loop because removing items inside it would invalidate the iteration. Items
    // that were already empty before go as well.
    copy.items.removeIf([](const MenuBarItem &item) { return item.refs.isEmpty(); });
    return copy;
}

QList<MetricRef> MenuBarLayout::defaultRefs(ProviderID provider, const AccountID &account)
{
    switch (provider.value()) {
    case ProviderID::claude:
        return {{account, MetricID::claudeSession()}, {account, MetricID::claudeWeekly()}};
    case ProviderID::codex:
        return {{account, MetricID::codexSession()}, {account, MetricID::codexWeekly()}};
    case ProviderID::console:
        return {{account, MetricID::consoleCredits()}};
    }
    // Reached when no case matches; given available metrics, the overload below then falls back to
    // the first of them.
    return {};
}

QList<MetricRef> MenuBarLayout::defaultRefs(ProviderID provider, const AccountID &account,
                                            const QList<MetricID> &available)
{
    const QList<MetricRef> defaults = defaultRefs(provider, account);
    if (available.isEmpty())
        return defaults;
    QList<MetricRef> kept;
    for (const MetricRef &ref : defaults) {
        if (available.contains(ref.metric))
            kept.append(ref);
    }
    // available cannot be empty here, since that case returned above, so first() is valid. If a
    // Claude account reports only the weekly Opus metric, neither default is kept and that metric
    // is used.
    if (kept.isEmpty())
        return {{account, available.first()}};
    return kept;
}

MenuBarLayout MenuBarLayout::claudeDefault(const AccountID &account)
{
    return MenuBarLayout({newItem({{account, MetricID::claudeSession()}}, MenuBarStyle::percent),
                          newItem({{account, MetricID::claudeWeekly()}}, MenuBarStyle::percent)},
                         MenuBarAppearance::defaultAppearance());
}

MenuBarLayout MenuBarLayout::sample(const AccountID &claude, const AccountID &codex)
{
    // One item may mix accounts: two refs of claude and one of codex share this one.
    MenuBarItem first = newItem({{claude, MetricID::claudeSession()},
                                 {claude, MetricID::claudeOpusWeekly()},
                                 {codex, MetricID::codexWeekly()}},
                                MenuBarStyle::percent);
    MenuBarItem second = newItem({{claude, MetricID::claudeWeekly()}}, MenuBarStyle::bar);
    second.showsReset = true;
    return MenuBarLayout({first, second}, MenuBarAppearance::defaultAppearance());
}

} // namespace MenuBarUI
