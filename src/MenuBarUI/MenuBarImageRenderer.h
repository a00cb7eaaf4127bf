#pragma once
// Drawing menu-bar images: an item's content laid out left to right into an
// 18-point-high display list, in one of the seven styles.

#include "MenuBarUI/MenuBarAppearance.h"
#include "MenuBarUI/MenuBarContent.h"
#include "MenuBarUI/MenuBarImage.h"
#include "MenuBarUI/MenuBarStyle.h"

#include <optional>

namespace MenuBarUI::MenuBarRenderer {

// Height of every menu-bar image, in points.
inline constexpr qreal imageHeight = 18;

// The image of one item: exactly as wide as what it holds (at least 1
// point), a template image only in monochrome mode, described by the
// item's accessibility label. With a drawing appearance the named colours
// resolve under it whatever the application's own appearance.
MenuBarImage image(const MenuBarContent &content, MenuBarStyle style,
                   const MenuBarAppearance &appearance,
                   std::optional<Platform::Appearance> drawingAppearance = std::nullopt);

// The fallback item's image: the logo alone, 16 by 18, a template image
// described as "Tallybird".
MenuBarImage logoImage();

} // namespace MenuBarUI::MenuBarRenderer
