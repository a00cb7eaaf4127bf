/*
 * Chooses the colour for each part of a menu-bar image from the colour mode. Monochrome is settled
 * first in all three methods, before a level or a pace is looked at. The methods keep no state, so
 * they can be called in any order.
 */
#include "MenuBarUI/Palette.h"

#include "MenuBarUI/HexColor.h"

namespace MenuBarUI {

using Platform::SystemColor;

SystemColor Palette::base() const
{
    return mode.kind == ColorMode::Kind::monochrome ? SystemColor::black() : SystemColor::label();
}

SystemColor Palette::fill(std::optional<UsageCore::UsageLevel> level) const
{
    switch (mode.kind) {
    case ColorMode::Kind::monochrome:
        return SystemColor::black();
    case ColorMode::Kind::custom:
        if (const std::optional<QColor> color = colorFromHex(mode.hex))
            return SystemColor::fixed(*color);
        return SystemColor::label();
    case ColorMode::Kind::usageLevel:
        // Only this mode goes on to the level: high gives orange here, while in custom mode the
        // level has no effect.
        break;
    }
    if (!level)
        return SystemColor::label();
    switch (level->value()) {
    case UsageCore::UsageLevel::low:
        return SystemColor::green();
    case UsageCore::UsageLevel::moderate:
        return SystemColor::yellow();
    case UsageCore::UsageLevel::high:
        return SystemColor::orange();
    case UsageCore::UsageLevel::critical:
        return SystemColor::red();
    }
    return SystemColor::label();
}

SystemColor Palette::marker(std::optional<UsageCore::Pace::Status> pace, bool showsPaceColors) const
{
    if (mode.kind == ColorMode::Kind::monochrome)
        return SystemColor::black();
    // The custom hex colour is not used for the tick: with pace colours off it takes the label
    // colour in custom mode too.
    if (!showsPaceColors || !pace)
        return SystemColor::label();
    switch (*pace) {
    case UsageCore::Pace::Status::under:
        return SystemColor::green();
    case UsageCore::Pace::Status::onTrack:
        return SystemColor::blue();
    case UsageCore::Pace::Status::over:
        return SystemColor::red();
    }
    return SystemColor::label();
}

} // namespace MenuBarUI
