/*
 * Paints the rounded tint of a card and keeps the card's window colour equal to that tint laid
 * over its parent. The constructor sets the colour once, and changeEvent() works it out again
 * after a palette or parent change. Setting it raises a palette event of its own, which
 * m_takingTint stops from coming round again.
 */
#include "AppUI/Popover/CardFrame.h"

#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/PaintKey.h"

#include <QEvent>
#include <QPainter>

namespace AppUI {

CardFrame::CardFrame(const Dashboard::Row &row, QWidget *parent)
    : ReadingView(row, parent)
{
    takeTintAsBackground();
}

void CardFrame::changeEvent(QEvent *event)
{
    // The palette set here: whoever set it renders (the constructor leaves
    // that to the reading's own view).
    if (m_takingTint) {
        QWidget::changeEvent(event);
        return;
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        takeTintAsBackground();
    ReadingView::changeEvent(event);
}

void CardFrame::takeTintAsBackground()
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return;
    // Both colours come from the parent: this card's own window colour already holds the tint, and
    // starting from it would add the tint again on each call.
    const QColor behind = Palette::over(Palette::resolve(Palette::Color::secondary, *parent, 0.09),
                                        parent->palette().color(QPalette::Window));
    if (palette().color(QPalette::Window) == behind)
        return;
    QPalette own = palette();
    own.setColor(QPalette::Window, behind);
    m_takingTint = true;
    setPalette(own);
    m_takingTint = false;
}

void CardFrame::paintEvent(QPaintEvent *)
{
    const QColor tint = Palette::resolve(Palette::Color::secondary, *this, 0.09);
    PaintKey key;
    // The key must hold whatever the drawing below depends on, or an outdated picture would be
    // reused.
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
