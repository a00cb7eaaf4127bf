#pragma once
#include "MenuBarUI/MenuBarImage.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace MenuBarUI {

// The application's vector logo: a gauge of three arcs with a needle,
// designed on a 16-point square.
namespace AppLogo {

// The design size, also the logo's size in the menu bar.
inline constexpr QSizeF size{16, 16};

// An image of `size` that draws the logo in `color` over its whole area.
MenuBarImage image(const DrawColor &color, QSizeF size = AppLogo::size);
// The logo in black as a template image, described as "Tallybird".
MenuBarImage templateImage(QSizeF size = AppLogo::size);
// Draws the logo into `rect` (y-up points of an image `height` high).
void draw(QPainter &painter, const QRectF &rect, qreal height, const QColor &color);

} // namespace AppLogo
} // namespace MenuBarUI
