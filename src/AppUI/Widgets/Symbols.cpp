#include "AppUI/Widgets/Symbols.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace AppUI::Symbols {

QString path(const QString &name)
{
    return QStringLiteral(":/AppUI/symbols/") + name + QStringLiteral(".svg");
}

QImage image(const QString &name, int points, const QColor &color, qreal devicePixelRatio)
{
    const int pixels = int(std::ceil(points * devicePixelRatio));
    QImageReader reader(path(name));
    reader.setScaledSize(QSize(pixels, pixels));
    QImage shape = reader.read();
    if (shape.isNull())
        return {};
    shape = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shape.rect(), color);
    painter.end();
    shape.setDevicePixelRatio(devicePixelRatio);
    return shape;
}

} // namespace AppUI::Symbols
