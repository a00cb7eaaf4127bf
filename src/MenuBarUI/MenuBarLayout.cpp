/*
 * Holds the layout's walks over its items and its JSON form. allRefs and shownItems both pair a
 * list, which keeps the order, with a set that remembers what was already taken, and fromJson
 * removes repeated ids the same way. Items set in memory do not pass through fromJson, which is
 * why shownItems filters again.
 */
#include "MenuBarUI/MenuBarLayout.h"

#include "MenuBarUI/LossyArray.h"
#include "UsageCore/JsonRead.h"

#include <QJsonArray>
#include <QSet>

namespace MenuBarUI {

using UsageCore::MetricRef;

MenuBarLayout::MenuBarLayout(QList<MenuBarItem> items, MenuBarAppearance appearance)
    : items(std::move(items))
    , appearance(std::move(appearance))
{
}

QList<MetricRef> MenuBarLayout::allRefs() const
{
    QList<MetricRef> result;
    QSet<MetricRef> seen;
    for (const MenuBarItem &item : items) {
        for (const MetricRef &ref : item.refs) {
            if (!seen.contains(ref)) {
                seen.insert(ref);
                result.append(ref);
            }
        }
    }
    return result;
}

QList<MenuBarItem> MenuBarLayout::shownItems() const
{
    QList<MenuBarItem> result;
    QSet<QUuid> seen;
    for (const MenuBarItem &item : items) {
        if (!seen.contains(item.id)) {
            seen.insert(item.id);
            result.append(item);
        }
    }
    return result;
}

QJsonObject MenuBarLayout::toJson() const
{
    QJsonArray itemArray;
    for (const MenuBarItem &item : items)
        itemArray.append(item.toJson());
    return {
        {QStringLiteral("version"), QJsonValue(version)},
        {QStringLiteral("items"), itemArray},
        {QStringLiteral("appearance"), appearance.toJson()},
    };
}

MenuBarLayout MenuBarLayout::fromJson(const QJsonValue &value)
{
    const QJsonObject object = UsageCore::JsonRead::object(value);
    MenuBarLayout layout;

    try {
        // The number is kept as read and not compared with currentVersion, so a file with version
        // 3 is written back with 3. An absent version gives 1, as does one that throws.
        layout.version = UsageCore::JsonRead::optionalInteger(object, u"version").value_or(1);
    } catch (const UsageCore::Error &) {
        layout.version = 1;
    }

    const QJsonValue itemsValue = object.value(QStringLiteral("items"));
    if (itemsValue.isArray()) {
        const QList<MenuBarItem> decoded = decodeLossyArray<MenuBarItem>(itemsValue, &MenuBarItem::fromJson);
        // Repeats are judged after decoding, so an entry dropped as unreadable does not claim its
        // id. Ids A, B, A leave the first A and B.
        QSet<QUuid> seen;
        for (const MenuBarItem &item : decoded) {
            if (seen.contains(item.id))
                continue;
            seen.insert(item.id);
            layout.items.append(item);
        }
    }

    const QJsonValue appearanceValue = object.value(QStringLiteral("appearance"));
    if (appearanceValue.isObject())
        layout.appearance = MenuBarAppearance::fromJson(appearanceValue);
    return layout;
}

} // namespace MenuBarUI
