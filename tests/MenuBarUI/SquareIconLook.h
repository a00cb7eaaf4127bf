#pragma once
// What a square panel icon shows, measured on its pixels.

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace SquareIconLook {

// The sum of the channel differences between two colours.
inline int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The height of the figure on the disc: rows holding pixels well inside
// the disc that stand out from the disc's colour near its rim. Pixels
// outside the disc (the panel, or transparency) never count.
inline int figureHeight(const QImage &icon)
{
    const int size = icon.width();
    const QColor disc = icon.pixelColor(size / 2, size / 8);
    int top = size, bottom = -1;
    for (int y = 0; y < size; ++y) {
        for (int x = size / 5; x < size - size / 5; ++x) {
            const qreal dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
            if (dx * dx + dy * dy > (size * 0.42) * (size * 0.42))
                continue;
            if (distance(icon.pixelColor(x, y), disc) > 200) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return bottom < 0 ? 0 : bottom - top + 1;
}

} // namespace SquareIconLook
