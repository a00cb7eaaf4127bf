/*
 * Builds one reading as a padded card, with title and amount on one line and a gauge below, and
 * fills it from the current row. The constructor makes the widgets and showRow() only rewrites
 * them, so it can run again for a changed row. It uses the row's short title in the secondary
 * colour.
 */
#include "AppUI/Popover/MoneyCardView.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Popover/GaugeBar.h"
#include "AppUI/Popover/PopoverFonts.h"
#include "AppUI/Popover/ReadingLine.h"
#include "AppUI/Widgets/PaintCache.h"
#include "AppUI/Widgets/PopoverPalette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace AppUI {

MoneyCardView::MoneyCardView(const Dashboard::Row &row, QWidget *parent)
    : CardFrame(row, parent)
    , m_title(new QLabel(this))
    , m_value(new QLabel(this))
    , m_gauge(new GaugeBar(5, this))
{
    setObjectName(QStringLiteral("moneyCard_") + row.id.rawValue);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    PaintCache::attach(m_title);
    PaintCache::attach(m_value);
    m_value->setObjectName(QStringLiteral("cardValue"));
    m_gauge->setObjectName(QStringLiteral("cardGauge"));
    m_title->setFont(PopoverFonts::font(PopoverFonts::Style::caption, QFont::Medium));
    m_value->setFont(PopoverFonts::font(PopoverFonts::Style::callout, QFont::DemiBold));

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(6);
    stack->addLayout(titleValueLine(m_title, m_value));
    stack->addWidget(m_gauge);
    // Comes after the widgets and layout exist, since showRow() dereferences the labels and the
    // gauge.
    render();
}

void MoneyCardView::showRow()
{
    const Dashboard::Row &reading = row();
    m_title->setText(reading.shortTitle);
    PaneText::setColor(m_title, Palette::Color::secondary);
    m_value->setText(reading.value);

    showGauge(m_gauge, false);
}

} // namespace AppUI
