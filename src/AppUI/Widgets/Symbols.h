#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The popover's symbol images: SVG files in the resources, named after the
// symbols they stand for ("arrow.clockwise", "pin"…), drawn in one colour.
namespace AppUI::Symbols {

// ":/AppUI/symbols/<name>.svg"
QString path(const QString &name);
// The symbol in a square of `points` at `devicePixelRatio`, recoloured to
// `color`; a null image when the symbol is unknown.
QImage image(const QString &name, int points, const QColor &color, qreal devicePixelRatio);

} // namespace AppUI::Symbols
