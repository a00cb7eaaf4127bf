#pragma once

#include "MenuBarUI/MenuBarSegment.h"

#include <QList>
#include <QString>

#include <optional>

namespace MenuBarUI {

// One menu-bar item turned into texts and numbers: an optional prefix drawn
// once before everything, then one segment per ref in the item's order.
struct MenuBarContent
{
    // Set only for a custom label that is not blank.
    std::optional<QString> prefix;
    QList<MenuBarSegment> segments;

    bool isEmpty() const { return !prefix && segments.isEmpty(); }

    friend bool operator==(const MenuBarContent &, const MenuBarContent &) = default;
};

} // namespace MenuBarUI
