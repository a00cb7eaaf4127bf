/*
 * Converts symbol shapes between SVG drawings and stored alpha masks, with RawImage supplying the
 * byte layout.
 */
#include "AppUI/Widgets/SymbolMask.h"

#include "AppUI/Widgets/RawImage.h"

#include <QImageReader>

namespace AppUI::SymbolMask {

QImage drawSvg(const QString &svgPath, int pixels)
{
    QImageReader reader(svgPath);
    reader.setScaledSize(QSize(pixels, pixels));
    const QImage read = reader.read();
    if (read.isNull())
        return {};
    return read.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QByteArray encode(const QImage &shape)
{
    // Drops the colour, leaving one byte of coverage per pixel.
    return RawImage::encode(shape.convertToFormat(QImage::Format_Alpha8));
}

QImage decode(const QByteArray &mask, int pixels)
{
    const QImage alpha = RawImage::decode(mask);
    // A failed decode gives a null image, whose format is Format_Invalid, so this test catches it
    // too.
    if (alpha.format() != QImage::Format_Alpha8 || alpha.size() != QSize(pixels, pixels))
        return {};
    return alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace AppUI::SymbolMask
