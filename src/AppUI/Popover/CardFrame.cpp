#include "AppUI/Popover/CardFrame.h"

#include "AppUI/Widgets/PopoverPalette.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace AppUI {

CardFrame::CardFrame(QWidget *parent)
    : QWidget(parent)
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

void setStaleDimming(QWidget *widget, bool stale)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!stale) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(0.6);
}

bool isStaleDimmed(const QWidget *widget)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect && effect->opacity() < 1.0;
}

} // namespace AppUI
