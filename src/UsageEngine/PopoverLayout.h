#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace UsageEngine {

// How the popover lays out accounts. Stored in settings as its raw value.
enum class PopoverLayout { cards, list };

// Every layout, in picker order.
QList<PopoverLayout> allPopoverLayouts();

// "cards" or "list".
QString rawValue(PopoverLayout layout);

// The layout with this exact raw value, or none.
std::optional<PopoverLayout> popoverLayoutFromRawValue(QStringView raw);

// The localized name shown in the settings.
QString displayName(PopoverLayout layout);

} // namespace UsageEngine
