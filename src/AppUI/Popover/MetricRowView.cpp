#include "AppUI/Popover/MetricRowView.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Popover/CardFrame.h"
#include "AppUI/Popover/GaugeBar.h"
#include "AppUI/Popover/PopoverFonts.h"
#include "AppUI/Popover/ReadingLine.h"
#include "AppUI/Popover/ResetPaceBlock.h"
#include "AppUI/Widgets/PopoverPalette.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace AppUI {

MetricRowView::MetricRowView(const Dashboard::Row &row, QWidget *parent)
    : QWidget(parent)
    , m_row(row)
    , m_title(new QLabel(this))
    , m_value(new QLabel(this))
    , m_gauge(new GaugeBar(6, this))
    , m_lines(new ResetPaceBlock(this))
{
    setObjectName(QStringLiteral("metricRow_") + row.id.rawValue);
    m_title->setObjectName(QStringLiteral("rowTitle"));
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
    render();
}

void MetricRowView::setRow(const Dashboard::Row &row)
{
    if (row == m_row)
        return;
    m_row = row;
    render();
}

void MetricRowView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        render();
    QWidget::changeEvent(event);
}

void MetricRowView::render()
{
    m_title->setText(m_row.title);
    m_value->setText(m_row.value);
    PaneText::setColor(m_value, Palette::resolve(Palette::value(m_row.level), *this));

    m_gauge->setVisible(m_row.fraction.has_value());
    if (m_row.fraction)
        m_gauge->set(*m_row.fraction, m_row.level, m_row.timeMarker, m_row.pace);

    const bool over = m_row.pace == UsageCore::Pace::Status::over;
    m_lines->setTexts(m_row.resetLine, m_row.paceLine,
                      Palette::resolve(over ? Palette::paceOver() : Palette::Color::secondary, *this));
    m_lines->setVisible(m_row.resetLine || m_row.paceLine);

    setAccessibleName(m_row.title + QStringLiteral(", ") + m_row.value);
    setStaleDimming(this, m_row.isStale);
}

} // namespace AppUI
