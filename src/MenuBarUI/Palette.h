#pragma once

#include "MenuBarUI/ColorMode.h"
#include "Platform/Gui/SystemColor.h"
#include "UsageCore/Pace.h"
#include "UsageCore/UsageLevel.h"

#include <optional>

namespace MenuBarUI {

// The colours of one menu-bar image, from the appearance's colour mode. The
// named colours resolve only when drawn, under the panel's appearance.
struct Palette
{
    ColorMode mode;

    // Prefix, labels, most values, reset texts, tracks, outlines and glyphs:
    // black in monochrome mode, else the label colour.
    Platform::SystemColor base() const;

    // A fill (bar, battery, ring, pie) and, in some styles, the value:
    // monochrome black; by level green, yellow, orange, red (label colour
    // without a level); custom the hex colour, or the label colour when the
    // text does not read.
    Platform::SystemColor fill(std::optional<UsageCore::UsageLevel> level) const;

    // The even-pace tick: black in monochrome mode; otherwise by pace (under
    // green, on track blue, over red, none the label colour) when pace
    // colours are on, else the label colour.
    Platform::SystemColor marker(std::optional<UsageCore::Pace::Status> pace, bool showsPaceColors) const;

    friend bool operator==(const Palette &, const Palette &) = default;
};

} // namespace MenuBarUI
