/*
 * Derives the popover's fonts from the system's general font, so a style changes only pixel size
 * and weight.
 */
#include "AppUI/Popover/PopoverFonts.h"

#include <QFontDatabase>

namespace AppUI::PopoverFonts {

QFont sized(qreal pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Rounds to the nearest whole pixel, as setPixelSize() takes an int: 12.5 becomes 13 and 12.4
    // becomes 12.
    font.setPixelSize(int(pixelSize + 0.5));
    font.setWeight(weight);
    return font;
}

QFont font(Style style, QFont::Weight weight)
{
    switch (style) {
    case Style::body:
        return sized(13, weight);
    case Style::headline:
        // Normal is the default weight, so even an explicit Normal gives DemiBold here.
        return sized(13, weight == QFont::Normal ? QFont::DemiBold : weight);
    case Style::callout:
        return sized(12, weight);
    case Style::subheadline:
        return sized(11, weight);
    case Style::caption:
    case Style::caption2:
        return sized(10, weight);
    }
    return sized(13, weight);
}

} // namespace AppUI::PopoverFonts
