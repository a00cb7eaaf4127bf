/*
 * Shows one dashboard row as a card, with a large value, a gauge and short lines for the remaining
 * amount, the reset and the pace. The constructor builds the child widgets and layouts once;
 * showRow() then writes the current row() into them, so new readings need no new widgets. Tool
 * tips carry the long forms of the reset and pace lines.
 */
#include "AppUI/Popover/MetricCardView.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Popover/GaugeBar.h"
#include "AppUI/Popover/PopoverFonts.h"
#include "AppUI/Widgets/FitLabel.h"
#include "AppUI/Widgets/PaintCache.h"
#include "AppUI/Widgets/PopoverPalette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace AppUI {

namespace {

QLabel *captionLine(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Plain text keeps QLabel from reading markup out of what it is given.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setFont(PopoverFonts::font(PopoverFonts::Style::caption2));
    PaintCache::attach(label);
    return label;
}

void setColor(QLabel *label, Palette::Color color)
{
    PaneText::setColor(label, color);
}

} // namespace

MetricCardView::MetricCardView(const Dashboard::Row &row, QWidget *parent)
    : CardFrame(row, parent)
    , m_title(new FitLabel(Qt::ElideRight, this))
    , m_value(new FitLabel(Qt::ElideRight, this))
    , m_remaining(captionLine("cardRemaining", this))
    , m_gauge(new GaugeBar(5, this))
    , m_reset(captionLine("cardReset", this))
    , m_pace(captionLine("cardPace", this))
{
    // Set once from the first row's id, so the name fits only while the card keeps showing that
    // metric.
    setObjectName(QStringLiteral("metricCard_") + row.id.rawValue);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    m_value->setObjectName(QStringLiteral("cardValue"));
    m_gauge->setObjectName(QStringLiteral("cardGauge"));
    m_title->setFont(PopoverFonts::font(PopoverFonts::Style::caption, QFont::Medium));
    m_value->setFont(PopoverFonts::sized(26, QFont::DemiBold));
    m_value->setMinimumScale(0.7);

    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    lines->addWidget(m_reset);
    lines->addWidget(m_pace);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(4);
    stack->addWidget(m_title);
    stack->addWidget(m_value);
    stack->addWidget(m_remaining);
    // The gauge has 3 points of padding above and below; its widget already
    // holds 2 of them for the marker.
    stack->addSpacing(1);
    stack->addWidget(m_gauge);
    stack->addSpacing(1);
    stack->addLayout(lines);
    render();
}

// Writes to all six children, so it can run only after the constructor's initialisers have made
// them.
void MetricCardView::showRow()
{
    const Dashboard::Row &reading = row();
    const Palette::Color secondary = Palette::Color::secondary;
    m_title->setText(reading.shortTitle);
    m_title->setColor(secondary);
    m_value->setText(reading.value);
    m_value->setColor(Palette::value(reading.level));

    // Emptied as well as hidden, so no text of an earlier row stays behind; a hidden label takes
    // up no room in the layout.
    m_remaining->setText(reading.remainingText.value_or(QString()));
    m_remaining->setVisible(reading.remainingText.has_value());
    setColor(m_remaining, secondary);

    showGauge(m_gauge, true);

    m_reset->setText(reading.resetShort.value_or(QString()));
    // Tool tips can take text for HTML, unlike the plain-text label, hence the escaping. Without a
    // long line the tip repeats the short one.
    m_reset->setToolTip(reading.resetLine.value_or(reading.resetShort.value_or(QString())).toHtmlEscaped());
    m_reset->setVisible(reading.resetShort.has_value());
    setColor(m_reset, secondary);

    // A full gauge counts as over whatever the pace: at 100 percent with an under status, the line
    // reads "Limit reached" and still gets the over colour. Without a fraction, the pace alone
    // decides.
    const bool over = reading.pace == UsageCore::Pace::Status::over || (reading.fraction && *reading.fraction >= 1);
    m_pace->setText(reading.paceShort.value_or(QString()));
    m_pace->setToolTip(reading.paceLine.value_or(reading.paceShort.value_or(QString())).toHtmlEscaped());
    m_pace->setVisible(reading.paceShort.has_value());
    setColor(m_pace, over ? Palette::paceOver() : secondary);
}

} // namespace AppUI
