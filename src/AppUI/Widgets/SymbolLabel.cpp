/*
 * Paints a symbol in a fixed square, asking for the image at each paint with the colour and screen
 * ratio of that moment, so neither is stored as pixels here.
 */
#include "AppUI/Widgets/SymbolLabel.h"

#include "AppUI/Widgets/Symbols.h"

#include <QPainter>

namespace AppUI {

SymbolLabel::SymbolLabel(const QString &symbol, int points, Palette::Color color, QWidget *parent)
    : QWidget(parent)
    , m_points(points)
    , m_color(color)
{
    setProperty("symbol", symbol);
    setFixedSize(points, points);
}

QString SymbolLabel::symbol() const
{
    return property("symbol").toString();
}

void SymbolLabel::setSymbol(const QString &symbol)
{
    if (symbol == this->symbol())
        return;
    setProperty("symbol", symbol);
    update();
}

void SymbolLabel::setColor(Palette::Color color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize SymbolLabel::sizeHint() const
{
    return {m_points, m_points};
}

void SymbolLabel::paintEvent(QPaintEvent *)
{
    // At 20 points and a ratio of 1.5 the image is 30 pixels wide; its own ratio brings it back to
    // 20.
    const QImage image = Symbols::image(symbol(), m_points, Palette::resolve(m_color, *this), devicePixelRatioF());
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), image);
}

} // namespace AppUI
