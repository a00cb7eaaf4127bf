#include "AppUI/Popover/PopoverPlacement.h"

#include <algorithm>

namespace AppUI::PopoverPlacement {

QRect place(const QRect &anchor, const QSize &size, const QRect &screenGeometry, const QRect &available)
{
    const int anchorMiddleX = anchor.x() + anchor.width() / 2;
    const int anchorMiddleY = anchor.y() + anchor.height() / 2;
    const bool lowerHalf = anchorMiddleY >= screenGeometry.y() + screenGeometry.height() / 2;

    int left = anchorMiddleX - size.width() / 2;
    int top = lowerHalf ? anchor.y() - size.height() : anchor.y() + anchor.height();

    // Inside the available area; when the popover is larger than the area
    // its top-left corner stays visible.
    left = std::max(available.x(), std::min(left, available.x() + available.width() - size.width()));
    top = std::max(available.y(), std::min(top, available.y() + available.height() - size.height()));
    return {QPoint(left, top), size};
}

} // namespace AppUI::PopoverPlacement
