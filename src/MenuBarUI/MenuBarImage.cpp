/*
 * Paints a stored list of drawing operations, either directly or into a new bitmap for the pixel
 * ratio asked for.
 */
#include "MenuBarUI/MenuBarImage.h"

#include <QPainter>
#include <cmath>

namespace MenuBarUI {

void MenuBarImage::draw(QPainter &painter, Platform::Appearance fallback) const
{
    const Platform::Appearance drawn = appearance.value_or(fallback);
    for (const DrawOp &op : ops)
        op.draw(painter, size.height(), drawn);
}

QImage MenuBarImage::render(qreal devicePixelRatio, Platform::Appearance fallback) const
{
    // Rounding up keeps the last partial pixel: 20.5 points at ratio 1.5 make 31 pixels. The
    // minimum of 1 avoids a null image, which cannot be painted on.
    const int width = std::max(1, int(std::ceil(size.width() * devicePixelRatio)));
    const int height = std::max(1, int(std::ceil(size.height() * devicePixelRatio)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter opens, so that the operations can work in points.
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(painter, fallback);
    painter.end();
    return image;
}

Platform::StatusImage MenuBarImage::toStatusImage(Platform::Appearance panel) const
{
    Platform::StatusImage out;
    out.size = size;
    out.isTemplate = isTemplate;
    out.accessibilityText = accessibilityText;
    // The closure owns a copy, so it can run after this image is gone.
    MenuBarImage copy = *this;
    out.render = [copy, panel](qreal ratio) { return copy.render(ratio, panel); };
    return out;
}

} // namespace MenuBarUI
