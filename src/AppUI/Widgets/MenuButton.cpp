/*
 * Reserves room for a menu arrow beside a tool button's content and paints the button in separate
 * passes to use it. indicatorWidth() drives this: the size hints add it, indicatorRect() places
 * the arrow with it, and paintEvent() takes it off the label's area. A width of 0, without a menu
 * or with the arrow turned off, falls back to one plain drawing of the control.
 */
#include "AppUI/Widgets/MenuButton.h"

#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace AppUI {

MenuButton::MenuButton(QWidget *parent)
    : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
}

void MenuButton::setShowsIndicator(bool shows)
{
    if (shows == m_showsIndicator)
        return;
    m_showsIndicator = shows;
    updateGeometry();
    update();
}

int MenuButton::indicatorWidth() const
{
    if (!m_showsIndicator || !menu())
        return 0;
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
}

QRect MenuButton::indicatorRect() const
{
    const int width = indicatorWidth();
    if (width == 0)
        return {};
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // right() is the last column inside the button. For a 100 by 30 button with frame 2 and width
    // 12, x is 99 - 2 - 12 = 85 and the square below gets y = 14 - 6 = 8.
    const QRect area(rect().right() - frame - width, rect().top(), width, rect().height());
    return QRect(area.x(), area.center().y() - width / 2, width, width);
}

QSize MenuButton::sizeHint() const
{
    return QToolButton::sizeHint() + QSize(indicatorWidth(), 0);
}

QSize MenuButton::minimumSizeHint() const
{
    return QToolButton::minimumSizeHint() + QSize(indicatorWidth(), 0);
}

void MenuButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The style would draw its arrow in the corner, over the text.
    option.features &= ~(QStyleOptionToolButton::HasMenu | QStyleOptionToolButton::MenuButtonPopup);
    // Cleared in the shared option, so both the plain drawing and the separate passes leave out
    // the style's own arrow.
    option.subControls &= ~QStyle::SC_ToolButtonMenu;
    const int width = indicatorWidth();
    if (width == 0) {
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        return;
    }
    // The bevel over the whole button, the text and icon left of the arrow.
    QStyleOptionToolButton panel = option;
    // The style draws the label as part of the whole control, so without emptying these the text
    // and icon would appear twice.
    panel.text.clear();
    panel.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, panel);
    QStyleOptionToolButton label = option;
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    label.rect = rect().adjusted(frame, frame, -frame - width, -frame);
    painter.drawControl(QStyle::CE_ToolButtonLabel, label);
    QStyleOption arrow = option;
    arrow.rect = indicatorRect();
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
}

} // namespace AppUI
