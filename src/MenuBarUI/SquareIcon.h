#pragma once
// The square picture a panel shows for a menu-bar item where it draws no
// text beside the icon: the item's most urgent figure on a disc, drawn for
// the exact pixel size the panel asks for.

#include "MenuBarUI/ColorMode.h"
#include "MenuBarUI/MenuBarAppearance.h"
#include "MenuBarUI/MenuBarItem.h"
#include "Platform/Gui/SystemColor.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/MetricRef.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/UsageLevel.h"

#include <QImage>
#include <functional>
#include <optional>

namespace MenuBarUI {

// What one square icon shows.
struct SquareIconContent {
    enum class Kind {
        number,   // a whole number (no "%") in the level colour
        signIn,   // "!": an account of the item needs signing in again
        noData,   // "–": no reading yet
        provider, // the provider glyph: only money readings
        logo,     // the application logo: no accounts at all
    };

    Kind kind = Kind::noData;
    int number = 0;
    std::optional<UsageCore::UsageLevel> level;
    std::optional<UsageCore::ProviderID> provider;
    // The reading is the last known one (its refresh failed).
    bool isStale = false;
    // Another account of the item needs signing in again: a small mark
    // beside the figure of the accounts that still report.
    bool needsAttention = false;

    static SquareIconContent logo() { return {Kind::logo, 0, std::nullopt, std::nullopt, false, false}; }

    friend bool operator==(const SquareIconContent &, const SquareIconContent &) = default;
};

namespace SquareIcon {

using ReadingLookup = std::function<std::optional<UsageCore::MetricReading>(const UsageCore::MetricRef &)>;
using SignInLookup = std::function<bool(const UsageCore::AccountID &)>;

// The item's most urgent reading: the window with the highest used
// percentage (in remaining mode the number is what is left of it); the
// provider glyph when it has only money readings; "–" without any
// reading. Accounts that need signing in again take no part: with others
// reporting, their figure stands with the attention mark; with none, "!".
SquareIconContent describe(const MenuBarItem &item, const MenuBarAppearance &appearance,
                           const ReadingLookup &reading, const SignInLookup &needsSignIn = {});

// A `pixels`×`pixels` ARGB32 image: a disc in the level colour (as the
// colour mode decides; monochrome follows the panel's foreground) with the
// figure in the colour that contrasts most with the disc, drawn at full
// height so that it reads at 16 and 22 pixels on light and dark panels.
QImage render(const SquareIconContent &content, const ColorMode &mode, int pixels,
              Platform::Appearance panel);

} // namespace SquareIcon
} // namespace MenuBarUI
