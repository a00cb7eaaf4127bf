#include "Platform/Gui/StatusImage.h"

#include <QPainter>

namespace Platform {

QImage recolourTemplate(const QImage &image, bool darkPanel)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()),
                     darkPanel ? QColor(255, 255, 255) : QColor(0, 0, 0));
    painter.end();
    return out;
}

} // namespace Platform
