#pragma once

// Building the content of menu-bar items: the rules that turn an item, the
// shared appearance and the current readings into texts, fractions, levels
// and spoken sentences. Nothing here draws or keeps state.

#include "MenuBarUI/MenuBarAppearance.h"
#include "MenuBarUI/MenuBarContent.h"
#include "MenuBarUI/MenuBarItem.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/MetricRef.h"
#include "UsageCore/Timestamp.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace MenuBarUI::MenuBarRenderer {

// The current reading of a ref, or none.
using ReadingLookup = std::function<std::optional<UsageCore::MetricReading>(const UsageCore::MetricRef &)>;

// The content of one item. The lookup is called once per ref, in ref order.
// Of the appearance only displayValue, showsTimeMarker and
// showsProviderIcons matter here.
MenuBarContent content(const MenuBarItem &item, const MenuBarAppearance &appearance, UsageCore::Timestamp now,
                       const ReadingLookup &reading);

// One segment, without provider, account and glyph (content sets those).
MenuBarSegment makeSegment(const UsageCore::MetricRef &ref, const std::optional<UsageCore::MetricReading> &reading,
                           bool showLabel, bool showsReset, const MenuBarAppearance &appearance,
                           UsageCore::Timestamp now);

// The spoken description of a whole item: "prefix: s1; s2", or "Tallybird"
// when there is nothing at all.
QString accessibilityLabel(const MenuBarContent &content);

// Groups of one to three consecutive segments of one account, in order, for
// the concentric rings.
QList<QList<MenuBarSegment>> ringGroups(const QList<MenuBarSegment> &segments);

} // namespace MenuBarUI::MenuBarRenderer
