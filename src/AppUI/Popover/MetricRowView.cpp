/*
 * Builds one reading as a vertical stack with 4 pixels between its parts, then fills it from the
 * current row. The constructor makes the widgets once, as children of the view. showRow() only
 * rewrites their texts, colours and visibility, so it can run again for a changed row.
 */
#include "AppUI/Popover/MetricRowView.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Popover/GaugeBar.h"
#include "AppUI/Popover/PopoverFonts.h"
#include "AppUI/Popover/ReadingLine.h"
#include "AppUI/Popover/ResetPaceBlock.h"
#include "AppUI/Widgets/PaintCache.h"
#include "AppUI/Widgets/PopoverPalette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace AppUI {

MetricRowView::MetricRowView(const Dashboard::Row &row, QWidget *parent)
    : ReadingView(row, parent)
    , m_title(new QLabel(this))
    , m_value(new QLabel(this))
    , m_gauge(new GaugeBar(6, this))
    , m_lines(new ResetPaceBlock(this))
{
    setObjectName(QStringLiteral("metricRow_") + row.id.rawValue);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    PaintCache::attach(m_title);
    PaintCache::attach(m_value);
    m_value->setObjectName(QStringLiteral("rowValue"));
    m_gauge->setObjectName(QStringLiteral("rowGauge"));
    m_title->setFont(PopoverFonts::font(PopoverFonts::Style::callout));
    m_value->setFont(PopoverFonts::font(PopoverFonts::Style::callout, QFont::DemiBold));

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addLayout(titleValueLine(m_title, m_value));
    stack->addWidget(m_gauge);
    stack->addWidget(m_lines);
    // Last, because showRow() writes to the widgets made above. The base constructor could not
    // reach this class's override.
    render();
}

void MetricRowView::showRow()
{
    const Dashboard::Row &reading = row();
    m_title->setText(reading.title);
    m_value->setText(reading.value);
    PaneText::setColor(m_value, Palette::value(reading.level));

    showGauge(m_gauge, true);

    const bool over = reading.pace == UsageCore::Pace::Status::over;
    m_lines->setTexts(reading.resetLine, reading.paceLine,
                      over ? Palette::paceOver() : Palette::Color::secondary);
    // With neither line the block is hidden, and the layout then gives up its height and the 4
    // pixels above it.
    m_lines->setVisible(reading.resetLine || reading.paceLine);
}

} // namespace AppUI
