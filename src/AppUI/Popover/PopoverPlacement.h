#pragma once

#include <QRect>
#include <QSize>

// Where the popover opens: centred under its anchor, or above it when the
// anchor is in the lower half of its screen (a panel at the bottom), then
// moved inside the screen's available area.
namespace AppUI::PopoverPlacement {

QRect place(const QRect &anchor, const QSize &size, const QRect &screenGeometry, const QRect &available);

} // namespace AppUI::PopoverPlacement
