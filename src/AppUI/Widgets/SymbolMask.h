#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A symbol's shape: its SVG file drawn in black on a clear square, of which
// only the coverage (alpha) counts, since the shape is recoloured as it is
// shown. The build keeps the coverage of every symbol at the most used size
// as a mask in the resources, so showing those symbols needs no SVG reader.
namespace AppUI::SymbolMask {

// The SVG file at `svgPath` drawn in a square of `pixels`, premultiplied
// ARGB; a null image when the file cannot be read.
QImage drawSvg(const QString &svgPath, int pixels);
// The coverage of `shape`, one byte a pixel, row after row.
QByteArray coverage(const QImage &shape);
// A black shape of `pixels` square with the given coverage, premultiplied
// ARGB; a null image when `coverage` is not of that size.
QImage shape(const QByteArray &coverage, int pixels);

} // namespace AppUI::SymbolMask
