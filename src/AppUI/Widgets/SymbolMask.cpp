#include "AppUI/Widgets/SymbolMask.h"

#include <QImageReader>

#include <cstring>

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

QByteArray coverage(const QImage &shape)
{
    const QImage alpha = shape.convertToFormat(QImage::Format_Alpha8);
    QByteArray bytes;
    bytes.reserve(qsizetype(alpha.width()) * alpha.height());
    for (int y = 0; y < alpha.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(alpha.constScanLine(y)), alpha.width());
    return bytes;
}

QImage shape(const QByteArray &coverage, int pixels)
{
    if (pixels <= 0 || coverage.size() != qsizetype(pixels) * pixels)
        return {};
    QImage alpha(pixels, pixels, QImage::Format_Alpha8);
    for (int y = 0; y < pixels; ++y)
        std::memcpy(alpha.scanLine(y), coverage.constData() + qsizetype(y) * pixels, size_t(pixels));
    return alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace AppUI::SymbolMask
