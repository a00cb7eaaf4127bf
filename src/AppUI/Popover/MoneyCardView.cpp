#include "AppUI/Popover/MoneyCardView.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Popover/GaugeBar.h"
#include "AppUI/Popover/PopoverFonts.h"
#include "AppUI/Popover/ReadingLine.h"
#include "AppUI/Widgets/PopoverPalette.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace AppUI {

MoneyCardView::MoneyCardView(const Dashboard::Row &row, QWidget *parent)
    : CardFrame(parent)
    , m_row(row)
    , m_title(new QLabel(this))
    , m_value(new QLabel(this))
    , m_gauge(new GaugeBar(5, this))
{
    setObjectName(QStringLiteral("moneyCard_") + row.id.rawValue);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    m_value->setObjectName(QStringLiteral("cardValue"));
    m_gauge->setObjectName(QStringLiteral("cardGauge"));
    m_title->setFont(PopoverFonts::font(PopoverFonts::Style::caption, QFont::Medium));
    m_value->setFont(PopoverFonts::font(PopoverFonts::Style::callout, QFont::DemiBold));

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(6);
    stack->addLayout(titleValueLine(m_title, m_value));
    stack->addWidget(m_gauge);
    render();
}

void MoneyCardView::setRow(const Dashboard::Row &row)
{
    if (row == m_row)
        return;
    m_row = row;
    render();
}

void MoneyCardView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        render();
    CardFrame::changeEvent(event);
}

void MoneyCardView::render()
{
    m_title->setText(m_row.shortTitle);
    PaneText::setColor(m_title, Palette::resolve(Palette::Color::secondary, *this));
    m_value->setText(m_row.value);

    m_gauge->setVisible(m_row.fraction.has_value());
    if (m_row.fraction)
        m_gauge->set(*m_row.fraction, m_row.level, std::nullopt, std::nullopt);

    setAccessibleName(m_row.title + QStringLiteral(", ") + m_row.value);
    setStaleDimming(this, m_row.isStale);
}

} // namespace AppUI
