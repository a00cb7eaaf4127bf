#include "AppUI/Popover/CardFrame.h"

#include "AppUI/Widgets/PopoverPalette.h"

#include <QPainter>

namespace AppUI {

CardFrame::CardFrame(const Dashboard::Row &row, QWidget *parent)
    : ReadingView(row, parent)
{
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::resolve(Palette::Color::secondary, *this, 0.09));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

} // namespace AppUI
