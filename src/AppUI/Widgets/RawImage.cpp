/*
 * Flattens an image into a byte array and rebuilds it. Both directions take the row size from the
 * same width and format calculation, so their layouts agree. Colour tables and the device pixel
 * ratio are not stored.
 */
#include "AppUI/Widgets/RawImage.h"

#include <QtEndian>

#include <cstring>

namespace AppUI::RawImage {

namespace {

constexpr qsizetype headerBytes = 16;

qsizetype rowBytes(int width, QImage::Format format)
{
    // Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2.
    return (qsizetype(width) * QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8;
}

} // namespace

QByteArray encode(const QImage &image)
{
    if (image.isNull())
        return {};
    const qsizetype row = rowBytes(image.width(), image.format());
    QByteArray bytes(headerBytes + row * image.height(), Qt::Uninitialized);
    char *out = bytes.data();
    qToLittleEndian<qint32>(image.width(), out);
    qToLittleEndian<qint32>(image.height(), out + 4);
    qToLittleEndian<qint32>(qint32(image.format()), out + 8);
    qToLittleEndian<qint32>(0, out + 12);
    // QImage pads scan lines to 4 bytes, so rows are copied singly, without the padding.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out + headerBytes + row * y, image.constScanLine(y), size_t(row));
    return bytes;
}

QImage decode(const QByteArray &bytes)
{
    if (bytes.size() < headerBytes)
        return {};
    const char *in = bytes.constData();
    const qint32 width = qFromLittleEndian<qint32>(in);
    const qint32 height = qFromLittleEndian<qint32>(in + 4);
    const qint32 format = qFromLittleEndian<qint32>(in + 8);
    // Checked before the number is cast to a format and the sides size the rows.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || format <= QImage::Format_Invalid
        || format >= QImage::NImageFormats || qFromLittleEndian<qint32>(in + 12) != 0)
        return {};
    const qsizetype row = rowBytes(width, QImage::Format(format));
    // An exact length keeps the copies below within the input.
    if (bytes.size() != headerBytes + row * height)
        return {};
    QImage image(width, height, QImage::Format(format));
    if (image.isNull())
        return {};
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), in + headerBytes + row * y, size_t(row));
    return image;
}

} // namespace AppUI::RawImage
