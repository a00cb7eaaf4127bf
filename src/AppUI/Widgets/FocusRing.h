#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace AppUI::FocusRing {

// Draws the keyboard focus ring of a self-drawn control: a 2-point line in
// the accent colour just inside `rect`, with corners of `radius`. Nothing
// while the widget lacks the focus, or got it other than by the keyboard.
void paint(QPainter &painter, const QWidget &widget, const QRectF &rect, qreal radius);

} // namespace AppUI::FocusRing
