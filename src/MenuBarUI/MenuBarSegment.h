#pragma once

#include "UsageCore/AccountID.h"
#include "UsageCore/Pace.h"
#include "UsageCore/ProviderID.h"
#include "UsageCore/UsageLevel.h"

#include <QString>

#include <optional>

namespace MenuBarUI {

// Everything the drawing needs about one limit of a menu-bar item, decided
// before anything is drawn.
struct MenuBarSegment
{
    // Provider of the ref's metric; none when the identifier names none.
    std::optional<UsageCore::ProviderID> provider;
    std::optional<UsageCore::AccountID> account;
    // The provider glyph stands before this segment.
    bool showsProviderIcon = false;
    // Short label before the value; none draws none.
    std::optional<QString> label;
    // A percent, a compact money amount, "Off" or "–".
    QString valueText;
    // How full the limit is drawn, 0…1; none without a known percentage.
    std::optional<double> fraction;
    // Level of the used percentage (the fill colour); none without one.
    std::optional<UsageCore::UsageLevel> level;
    // Where the even-pace tick stands along the bar or ring, 0…1.
    std::optional<double> timeMarker;
    // Pace verdict of the window (the tick's colour).
    std::optional<UsageCore::Pace::Status> pace;
    // Time until the window resets, drawn after the value.
    std::optional<QString> resetText;
    // One spoken sentence about this limit.
    QString accessibilityText;
    // The account's last refresh failed; the value is the last known one.
    bool isStale = false;
    // There is no value to show.
    bool isMissing = false;

    friend bool operator==(const MenuBarSegment &, const MenuBarSegment &) = default;
};

} // namespace MenuBarUI
