#include "AppUI/Popover/CardFrame.h"

#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/PaintKey.h"

#include <QPainter>

namespace AppUI {

CardFrame::CardFrame(const Dashboard::Row &row, QWidget *parent)
    : ReadingView(row, parent)
{
}

void CardFrame::paintEvent(QPaintEvent *)
{
    const QColor tint = Palette::resolve(Palette::Color::secondary, *this, 0.09);
    PaintKey key;
    key << size() << tint;
    QPainter painter(this);
    if (m_paintCache.reuse(painter, *this, key.bytes()))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    m_paintCache.keep(painter, *this);
}

} // namespace AppUI
