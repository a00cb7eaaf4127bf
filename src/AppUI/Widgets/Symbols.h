#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

class QWidget;

// The symbol images of the popover and the settings windows: SVG files in
// the resources, named after the symbols they stand for ("arrow.clockwise",
// "pin"…), drawn in black and recoloured to the colour they are shown in,
// so one file serves light and dark appearances. At 32 px the shapes come
// from masks drawn from those files at build time (see SymbolMask.h).
namespace AppUI::Symbols {

// ":/AppUI/symbols/<name>.svg"
QString path(const QString &name);
// Whether the resources hold the symbol.
bool exists(const QString &name);
// The symbol in a square of `points` at `devicePixelRatio`, recoloured to
// `color`; a null image (and a warning in the log) when the symbol is
// unknown.
QImage image(const QString &name, int points, const QColor &color, qreal devicePixelRatio);
// An icon of the symbol for `widget`: its text colour, and its highlighted
// text colour when selected.
QIcon icon(const QString &name, int points, const QWidget &widget);

} // namespace AppUI::Symbols
