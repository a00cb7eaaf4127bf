#pragma once

#include <QByteArray>
#include <QImage>

// An image kept as its pixels as they are in memory: the build writes the
// smaller app icon files this way, so showing them needs no PNG decoder.
// Sixteen bytes (width, height, QImage format and zero, each a 32-bit
// little-endian number), then the rows, each `width` pixels with no padding.
namespace AppUI::RawImage {

QByteArray encode(const QImage &image);
// The image `bytes` hold; a null image when they are not one.
QImage decode(const QByteArray &bytes);

} // namespace AppUI::RawImage
