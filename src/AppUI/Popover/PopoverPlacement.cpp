/*
 * Works out the popover's rectangle from its anchor, the size it wants and two screen rectangles.
 * The side is chosen against the full screen geometry, while height and position are measured in
 * the available area. Both public functions take the side from opensAbove, so the height room()
 * reports is for the side place() uses.
 */
#include "AppUI/Popover/PopoverPlacement.h"

#include <algorithm>

namespace AppUI::PopoverPlacement {

namespace {

bool opensAbove(const QRect &anchor, const QRect &screenGeometry)
{
    const int anchorMiddleY = anchor.y() + anchor.height() / 2;
    return anchorMiddleY >= screenGeometry.y() + screenGeometry.height() / 2;
}

} // namespace

int room(const QRect &anchor, const QRect &screenGeometry, const QRect &available)
{
    const int availableBottom = available.y() + available.height();
    const int space = opensAbove(anchor, screenGeometry)
                          ? std::min(anchor.y(), availableBottom) - available.y()
                          : availableBottom - std::max(anchor.y() + anchor.height(), available.y());
    return std::max(0, space);
}

QRect place(const QRect &anchor, const QSize &size, const QRect &screenGeometry, const QRect &available)
{
    const bool above = opensAbove(anchor, screenGeometry);
    const int height = std::min(size.height(), room(anchor, screenGeometry, available));
    const int availableBottom = available.y() + available.height();

    // Anchor x 1800, width 24, popover 340: 1800 + 12 - 170 = 1642, which the clamp below moves to
    // 1580 when the area ends at 1920.
    int left = anchor.x() + anchor.width() / 2 - size.width() / 2;
    int top = above ? std::min(anchor.y(), availableBottom) - height
                    : std::max(anchor.y() + anchor.height(), available.y());

    // Inside the available area sideways; the room keeps it there
    // vertically without ever covering the anchor.
    left = std::max(available.x(), std::min(left, available.x() + available.width() - size.width()));
    return {QPoint(left, top), QSize(size.width(), height)};
}

} // namespace AppUI::PopoverPlacement
