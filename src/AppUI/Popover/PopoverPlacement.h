#pragma once

#include <QRect>
#include <QSize>

// Where the popover opens: centred under its anchor, or above it when the
// anchor is in the lower half of its screen (a panel at the bottom), inside
// the screen's available area and never over the anchor itself: a popover
// taller than the room on its side is cut to that room (its content
// scrolls).
namespace AppUI::PopoverPlacement {

// The height there is for the popover on its side of the anchor.
int room(const QRect &anchor, const QRect &screenGeometry, const QRect &available);
QRect place(const QRect &anchor, const QSize &size, const QRect &screenGeometry, const QRect &available);

} // namespace AppUI::PopoverPlacement
