#pragma once
// The text a panel draws beside an item's icon: the figures as the percent
// style reads them, whatever style the item is drawn in.

#include "MenuBarUI/MenuBarContent.h"

#include <QString>

namespace MenuBarUI::PanelLabel {

// The prefix, then each segment's label, value and countdown, segments
// joined by " · " ("5h 42% · Wk 17%"). Missing values read "–" as in the
// image; stale ones read plain. Empty when the content is empty.
QString text(const MenuBarContent &content);

// The same text with every digit written "8": the widest the label gets
// while its figures change, so the panel can keep its width steady.
QString guide(const QString &label);

} // namespace MenuBarUI::PanelLabel
