#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A symbol's shape: its SVG file drawn in black on a clear square, of which
// only the coverage (alpha) counts, since the shape is recoloured as it is
// shown. The build keeps the coverage of every symbol at the most used size
// as a mask in the resources (an 8-bit alpha image kept as its pixels, see
// RawImage.h), so showing those symbols needs no SVG reader.
namespace AppUI::SymbolMask {

// The SVG file at `svgPath` drawn in a square of `pixels`, premultiplied
// ARGB; a null image when the file cannot be read.
QImage drawSvg(const QString &svgPath, int pixels);
// The mask of a drawn shape.
QByteArray encode(const QImage &shape);
// The black shape of `pixels` square a mask holds, premultiplied ARGB; a
// null image when `mask` is no mask of that size.
QImage decode(const QByteArray &mask, int pixels);

} // namespace AppUI::SymbolMask
