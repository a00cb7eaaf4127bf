#include "AppUI/Panes/HistoryChart.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/PixelColumnReducer.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/PopoverPalette.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QStackedLayout>

#include <algorithm>
#include <cmath>

namespace AppUI {

namespace {

constexpr double millisecondsPerSecond = 1000.0;

// Chart x values are milliseconds since 1970; out-of-range dates are clamped.
qreal chartX(UsageCore::Timestamp date)
{
    constexpr double limit = 9007199254740992.0; // 2^53
    const double ms = std::isfinite(date) ? std::clamp(date * millisecondsPerSecond, -limit, limit) : 0.0;
    return ms;
}

// The dashed lines a chart shows for these alert settings.
QList<double> drawnThresholds(const UsageEngine::AlertSettings &alerts)
{
    return alerts.isEnabled ? alerts.thresholds : QList<double>();
}

} // namespace

HistoryChart::HistoryChart(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("historyChart"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_empty = PaneText::label(Tr::tr("No samples in this range."), this);
    m_empty->setObjectName(QStringLiteral("noSamplesLabel"));
    PaneText::setColor(m_empty, Palette::Color::secondary);
    m_stack->addWidget(m_empty);

    m_view = new QChartView(this);
    // A picture, not a control: no stop for Tab.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setObjectName(QStringLiteral("historyChartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFixedHeight(height);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    m_stack->addWidget(m_view);
    m_stack->setCurrentWidget(m_empty);
}

int HistoryChart::plotColumns() const
{
    // The plot is a little narrower than the chart (the percent labels
    // take the rest): one column per device pixel of the chart is enough.
    // While hidden (not laid out yet), the designed width stands in.
    const int width = isVisible() ? std::max(this->width(), 1) : designedWidth;
    return width * int(std::ceil(std::max(devicePixelRatioF(), 1.0)));
}

QFont HistoryChart::labelFont() const
{
    QFont small = font();
    const qreal size = small.pointSizeF() > 0 ? small.pointSizeF() : 10.0;
    small.setPointSizeF(size * 0.85);
    return small;
}

int HistoryChart::plotWidth() const
{
    // The chart less the percent labels at its left.
    const QFontMetrics metrics(labelFont());
    const int width = isVisible() ? std::max(this->width(), 1) : designedWidth;
    return std::max(1, width - metrics.horizontalAdvance(QStringLiteral("100%")) - 16);
}

int HistoryChart::widestTickLabel() const
{
    const QFontMetrics metrics(labelFont());
    int widest = 0;
    for (const HistoryTimeAxis::Tick &tick : m_axis.ticks)
        widest = std::max(widest, metrics.horizontalAdvance(tick.label));
    if (widest == 0)
        widest = metrics.horizontalAdvance(QStringLiteral("Dec 30"));
    return widest;
}

int HistoryChart::tickRoom() const
{
    // Each mark wants its label's width and a gap.
    return std::max(2, plotWidth() / (widestTickLabel() + 12));
}

double HistoryChart::halfLabelShare() const
{
    return std::min(0.5, (widestTickLabel() / 2.0 + 2) / plotWidth());
}

void HistoryChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_shown || m_samples.isEmpty())
        return;
    // Wider than the points drawn: thin the samples again for the new
    // width; narrower than the marks need, or wide enough for more: mark
    // the axis anew.
    if (plotColumns() > m_columns || tickRoom() != m_tickRoom)
        build();
}

void HistoryChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The chart's colours come from the palette: draw it again in the new one.
    if (event->type() == QEvent::PaletteChange && m_shown && !m_samples.isEmpty())
        build();
}

QChart *HistoryChart::chart() const
{
    return m_view->chart();
}

void HistoryChart::display(const QList<UsageEngine::UsageSample> &samples, const UsageEngine::AlertSettings &alerts,
                           const Span &span)
{
    // The same samples (the very same list), thresholds and span at a width
    // that still has a point per pixel column: the chart shown is already
    // right.
    const bool same = m_shown && samples.size() == m_samples.size() && samples.constData() == m_samples.constData()
        && drawnThresholds(alerts) == drawnThresholds(m_alerts) && span == m_span && plotColumns() <= m_columns;
    if (same)
        return;
    m_samples = samples;
    m_alerts = alerts;
    m_span = span;
    m_shown = true;
    m_thresholdLines = 0;
    if (samples.isEmpty()) {
        m_columns = 0;
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    build();
}

void HistoryChart::build()
{
    const QList<UsageEngine::UsageSample> &samples = m_samples;
    // Some room to grow, so widening the window step by step does not
    // build the chart again at every step.
    constexpr int step = 128;
    m_columns = (plotColumns() + step - 1) / step * step;
    ++m_builds;

    // The chosen range ending now, or at the newest sample when that is
    // later (a clock set back); as many marks as the width holds.
    UsageCore::Timestamp end = m_span.now;
    for (const UsageEngine::UsageSample &sample : samples) {
        if (std::isfinite(sample.date))
            end = std::max(end, sample.date);
    }
    m_axis = HistoryTimeAxis::make(m_span.range, end, m_span.clock);
    m_tickRoom = tickRoom();
    // A mark whose label would reach past either end of the plot would have
    // its label dropped by the chart: such marks are left out.
    const UsageCore::Duration edgeRoom = (m_axis.end - m_axis.start) * halfLabelShare();
    m_axis = HistoryTimeAxis::make(m_span.range, end, m_span.clock, QTimeZone::systemTimeZone(), QLocale(),
                                   m_tickRoom, edgeRoom);
    const qreal first = chartX(m_axis.start);
    const qreal last = chartX(m_axis.end);

    const QFont labels = labelFont();
    const QFontMetrics metrics(labels);
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    // Room for half of the top percent label above the plot and half of a
    // date label past its right end, so neither is cut.
    const int widestLast = m_axis.ticks.isEmpty() ? 0 : metrics.horizontalAdvance(m_axis.ticks.last().label);
    chart->setMargins(QMargins(0, metrics.height() / 2 + 2, widestLast / 2 + 2, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);

    const QColor secondary = Palette::resolve(Palette::Color::secondary, *this);
    const QColor labelColour = Palette::text(Palette::Color::secondary, *this);
    const QColor accent = Palette::resolve(Palette::Color::accent, *this);
    QColor grid = secondary;
    grid.setAlphaF(0.3);

    // The line thinned to what the plot's pixel columns can show; the area
    // below it filled up to each column's highest point.
    QList<QPointF> points;
    points.reserve(samples.size());
    for (const UsageEngine::UsageSample &sample : samples) {
        const qreal x = chartX(sample.date);
        const qreal y = std::isfinite(sample.usedPercent) ? qreal(sample.usedPercent) : 0.0;
        points.append(QPointF(x, y));
    }
    const PixelColumnReducer reducer(first, last, m_columns);
    const QList<QPointF> areaEdge = reducer.upperEnvelope(points);
    points = reducer.reduce(points);
    m_pointCount = int(points.size());

    auto *line = new QLineSeries;
    //: Chart series: the percentage of a limit used.
    line->setName(Tr::tr("Used"));
    line->replace(points);
    auto *area = new QAreaSeries;
    // An area series does not own its upper line: the area does here.
    auto *areaTop = new QLineSeries(area);
    areaTop->replace(areaEdge);
    area->setUpperSeries(areaTop);
    area->setName(Tr::tr("Used"));
    QLinearGradient fill(QPointF(0, 0), QPointF(0, 1));
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = accent;
    top.setAlphaF(0.35);
    QColor bottom = accent;
    bottom.setAlphaF(0.05);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    area->setBrush(fill);
    area->setPen(Qt::NoPen);
    chart->addSeries(area);

    QPen linePen(accent);
    linePen.setWidthF(1.5);
    line->setPen(linePen);
    // Samples that all fall within a few pixels (a single one, a new
    // account's first minutes) draw no line to speak of: they show as dots.
    qreal lowest = points.isEmpty() ? 0 : points.first().x();
    qreal highest = lowest;
    for (const QPointF &point : points) {
        lowest = std::min(lowest, point.x());
        highest = std::max(highest, point.x());
    }
    const qreal columnWidth = (last - first) / std::max(m_columns, 1);
    if (highest - lowest < 4 * columnWidth) {
        line->setPointsVisible(true);
        line->setMarkerSize(7);
        line->setColor(accent);
    }
    chart->addSeries(line);

    QList<QLineSeries *> rules;
    {
        QColor ruleColour = secondary;
        ruleColour.setAlphaF(ruleColour.alphaF() * 0.6);
        QPen dashed(ruleColour);
        dashed.setWidthF(1);
        dashed.setCapStyle(Qt::FlatCap);
        dashed.setDashPattern({3, 3});
        for (double threshold : drawnThresholds(m_alerts)) {
            auto *rule = new QLineSeries;
            rule->setName(Tr::tr("Threshold"));
            rule->setObjectName(QStringLiteral("thresholdLine"));
            rule->append(first, threshold);
            rule->append(last, threshold);
            rule->setPen(dashed);
            chart->addSeries(rule);
            rules.append(rule);
        }
    }
    m_thresholdLines = int(rules.size());

    // Marks at whole hours or days, each labelled on its value.
    auto *x = new QCategoryAxis;
    x->setObjectName(QStringLiteral("timeAxis"));
    x->setRange(first, last);
    x->setStartValue(first);
    for (const HistoryTimeAxis::Tick &tick : m_axis.ticks)
        x->append(tick.label, chartX(tick.at));
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setLabelsFont(labels);
    x->setLabelsColor(labelColour);
    x->setGridLineColor(grid);
    x->setLinePenColor(grid);
    x->setTitleVisible(false);

    // Fixed 0–100 with a mark and a grid line every 25.
    auto *y = new QCategoryAxis;
    y->setObjectName(QStringLiteral("percentAxis"));
    y->setRange(0, 100);
    y->setStartValue(0);
    for (int value = 0; value <= 100; value += 25)
        y->append(Tr::tr("%1%").arg(value), value);
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setLabelsFont(labels);
    y->setLabelsColor(labelColour);
    y->setGridLineColor(grid);
    y->setLinePenColor(grid);
    y->setTitleVisible(false);

    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries *series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }

    QChart *old = m_view->chart();
    m_view->setChart(chart);
    // The view owned the chart it showed before.
    if (old && old != chart)
        delete old;
    m_stack->setCurrentWidget(m_view);
}

} // namespace AppUI
