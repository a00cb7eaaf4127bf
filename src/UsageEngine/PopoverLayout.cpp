/*
 * Converts popover layouts to stored texts, back again, and to localized names; the value-to-text
 * functions test for list and treat anything else as cards.
 */
#include "UsageEngine/PopoverLayout.h"

#include "UsageEngine/Tr.h"

#include <QCoreApplication>

namespace UsageEngine {

QList<PopoverLayout> allPopoverLayouts()
{
    return {PopoverLayout::cards, PopoverLayout::list};
}

QString rawValue(PopoverLayout layout)
{
    return layout == PopoverLayout::list ? QStringLiteral("list") : QStringLiteral("cards");
}

// Searches through rawValue(), so a layout left out of allPopoverLayouts() could not be read back.
std::optional<PopoverLayout> popoverLayoutFromRawValue(QStringView raw)
{
    for (PopoverLayout layout : allPopoverLayouts()) {
        if (raw == rawValue(layout))
            return layout;
    }
    return std::nullopt;
}

QString displayName(PopoverLayout layout)
{
    return layout == PopoverLayout::list ? Tr::tr("List")
                                         : Tr::tr("Cards");
}

} // namespace UsageEngine
