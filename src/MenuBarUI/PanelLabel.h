#pragma once
// The texts a panel shows for an item where it draws no picture of ours:
// the label beside the icon (the figures as the percent style reads them,
// whatever style the item is drawn in) and the item's title.

#include "MenuBarUI/MenuBarContent.h"
#include "MenuBarUI/MenuBarItem.h"

#include <QString>

namespace MenuBarUI::PanelLabel {

// The prefix, then each segment's label, value and countdown, segments
// joined by " · " ("5h 42% · Wk 17%"). Missing values read "–" as in the
// image; stale ones read plain. When the item shows more than one
// provider, each run of one provider's segments starts with the provider's
// name ("Claude 5h 42% · Codex 5h 30%"), as the image shows its glyph.
// Empty when the content is empty.
QString text(const MenuBarContent &content);

// The same text with every digit written "8": the widest the label gets
// while its figures change, so the panel can keep its width steady.
QString guide(const QString &label);

// What the item shows, for hosts that list items by name: its custom
// label, else each provider's name followed by its limits' short labels
// ("Claude 5h, Wk · Codex 5h"). Empty for an item without refs.
QString itemName(const MenuBarItem &item);

} // namespace MenuBarUI::PanelLabel
