/*
 * Turns a status image into what a panel can show. squareImage() prefers the item's own square
 * drawing; otherwise it renders the wide image, recolours a template, and fits the result centred
 * on a transparent square.
 */
#include "Platform/Gui/StatusImage.h"

#include <QPainter>
#include <algorithm>

namespace Platform {

QImage recolourTemplate(const QImage &image, bool darkPanel)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    // SourceIn replaces the colour but scales it by the alpha already there, so soft edges
    // survive.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()),
                     darkPanel ? QColor(255, 255, 255) : QColor(0, 0, 0));
    painter.end();
    return out;
}

QImage squareImage(const StatusImage &image, int pixels, bool darkPanel)
{
    if (image.square)
        return image.square(pixels, darkPanel ? Appearance::dark : Appearance::light)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (image.isNull() || image.size.isEmpty())
        return out;
    // Renders near the target height, but not below ratio 1.
    const qreal ratio = std::max<qreal>(1.0, pixels / std::max<qreal>(1.0, image.size.height()));
    QImage wide = image.render(ratio);
    if (image.isTemplate)
        wide = recolourTemplate(wide, darkPanel);
    // Otherwise the painter would draw the image smaller by its ratio. An 80×20 image fitted into
    // 40 pixels becomes 40×10 and starts 15 down.
    wide.setDevicePixelRatio(1.0);
    const QImage fitted = wide.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&out);
    painter.drawImage(QPointF((pixels - fitted.width()) / 2.0, (pixels - fitted.height()) / 2.0), fitted);
    painter.end();
    return out;
}

} // namespace Platform
