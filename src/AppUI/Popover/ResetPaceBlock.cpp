/*
 * Places two labels by hand, without a layout, because their arrangement depends on the width.
 * sideBySide() makes that decision for both heightForWidth(), which tells the parent layout the
 * height needed, and place(), which sets the geometry, so the two agree. setTexts() and
 * resizeEvent() are the points where the labels are placed again.
 */
#include "AppUI/Popover/ResetPaceBlock.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Popover/PopoverFonts.h"
#include "AppUI/Widgets/PaintCache.h"
#include "AppUI/Widgets/PopoverPalette.h"

#include <QLabel>

#include <algorithm>

namespace AppUI {

namespace {
constexpr int minimumGap = 8;
constexpr int stackSpacing = 1;

QLabel *lineLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFont(PopoverFonts::font(PopoverFonts::Style::caption2));
    label->setWordWrap(false);
    PaintCache::attach(label);
    return label;
}
} // namespace

ResetPaceBlock::ResetPaceBlock(QWidget *parent)
    : QWidget(parent)
    , m_reset(lineLabel("rowReset", this))
    , m_pace(lineLabel("rowPace", this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    PaneText::setColor(m_reset, Palette::Color::secondary);
}

void ResetPaceBlock::setTexts(const std::optional<QString> &reset, const std::optional<QString> &pace,
                              Palette::Color paceColor)
{
    // m_texts starts out empty, so the first call is applied even when both texts are missing.
    Texts texts{reset, pace, paceColor};
    if (texts == m_texts)
        return;
    m_texts = std::move(texts);
    m_reset->setText(reset.value_or(QString()));
    m_reset->setVisible(reset.has_value());
    m_pace->setText(pace.value_or(QString()));
    m_pace->setVisible(pace.has_value());
    PaneText::setColor(m_pace, paceColor);
    PaneText::setColor(m_reset, Palette::Color::secondary);
    // The new texts may need another height, so the parent layout is told. If the block's size
    // stays the same no resize event follows, which is why place() is also called directly.
    updateGeometry();
    place();
}

// A hidden label counts as width 0, but the gap is still added. With widths 100 and 60 the limit
// is 100 + 8 + 60 = 168: a width of 168 fits, 167 stacks. isVisibleTo(this) gives the right answer
// even while the block itself isn't shown yet.
bool ResetPaceBlock::sideBySide(int width) const
{
    const int resetWidth = m_reset->isVisibleTo(this) ? m_reset->sizeHint().width() : 0;
    const int paceWidth = m_pace->isVisibleTo(this) ? m_pace->sizeHint().width() : 0;
    return resetWidth + minimumGap + paceWidth <= width;
}

// With two labels 14 high this gives 14 side by side and 14 + 1 + 14 = 29 stacked; a single
// visible label takes one line at any width, and none takes 0.
int ResetPaceBlock::heightForWidth(int width) const
{
    const bool reset = m_reset->isVisibleTo(this);
    const bool pace = m_pace->isVisibleTo(this);
    const int line = std::max(m_reset->sizeHint().height(), m_pace->sizeHint().height());
    if (!reset && !pace)
        return 0;
    if (!(reset && pace) || sideBySide(width))
        return line;
    return m_reset->sizeHint().height() + stackSpacing + m_pace->sizeHint().height();
}

QSize ResetPaceBlock::sizeHint() const
{
    const int w = m_reset->sizeHint().width() + minimumGap + m_pace->sizeHint().width();
    return {w, heightForWidth(w)};
}

// Width 0 lets a layout squeeze the block until the lines stack; the height follows the current
// width, taken as at least 1.
QSize ResetPaceBlock::minimumSizeHint() const
{
    return {0, heightForWidth(std::max(width(), 1))};
}

void ResetPaceBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ResetPaceBlock::place()
{
    const QSize reset = m_reset->sizeHint();
    const QSize pace = m_pace->sizeHint();
    if (sideBySide(width())) {
        const int line = std::max(reset.height(), pace.height());
        // Labels of different heights are centred on the taller one; the pace line ends at the
        // right edge, so at width 200 a 60 wide label starts at x = 140.
        m_reset->setGeometry(0, (line - reset.height()) / 2, reset.width(), reset.height());
        m_pace->setGeometry(width() - pace.width(), (line - pace.height()) / 2, pace.width(), pace.height());
    } else {
        m_reset->setGeometry(0, 0, reset.width(), reset.height());
        // Without a visible reset line the pace line moves up to the top instead of leaving a gap.
        const int top = m_reset->isVisibleTo(this) ? reset.height() + stackSpacing : 0;
        m_pace->setGeometry(0, top, pace.width(), pace.height());
    }
}

} // namespace AppUI
