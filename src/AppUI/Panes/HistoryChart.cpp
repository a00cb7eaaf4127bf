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
#include <QDateTime>
#include <QDateTimeAxis>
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

void HistoryChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Wider than the points drawn: thin the samples again for the new width.
    if (m_shown && !m_samples.isEmpty() && plotColumns() > m_columns)
        display(m_samples, m_alerts);
}

void HistoryChart::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The chart's colours come from the palette: draw it again in the new one.
    if (event->type() == QEvent::PaletteChange && m_shown && !m_samples.isEmpty()) {
        m_shown = false;
        display(m_samples, m_alerts);
    }
}

QChart *HistoryChart::chart() const
{
    return m_view->chart();
}

void HistoryChart::display(const QList<UsageEngine::UsageSample> &samples, const UsageEngine::AlertSettings &alerts)
{
    // The same samples (the very same list) and thresholds at a width that
    // still has a point per pixel column: the chart shown is already right.
    const bool same = m_shown && samples.size() == m_samples.size() && samples.constData() == m_samples.constData()
        && drawnThresholds(alerts) == drawnThresholds(m_alerts) && plotColumns() <= m_columns;
    if (same)
        return;
    m_samples = samples;
    m_alerts = alerts;
    m_shown = true;
    m_thresholdLines = 0;
    if (samples.isEmpty()) {
        m_columns = 0;
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // Some room to grow, so widening the window step by step does not
    // build the chart again at every step.
    constexpr int step = 128;
    m_columns = (plotColumns() + step - 1) / step * step;
    ++m_builds;

    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 4, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);

    const QColor secondary = Palette::resolve(Palette::Color::secondary, *this);
    const QColor labels = Palette::text(Palette::Color::secondary, *this);
    const QColor accent = Palette::resolve(Palette::Color::accent, *this);
    QColor grid = secondary;
    grid.setAlphaF(0.3);

    // The line thinned to what the plot's pixel columns can show; the area
    // below it filled up to each column's highest point.
    QList<QPointF> points;
    points.reserve(samples.size());
    qreal first = chartX(samples.first().date);
    qreal last = first;
    for (const UsageEngine::UsageSample &sample : samples) {
        const qreal x = chartX(sample.date);
        const qreal y = std::isfinite(sample.usedPercent) ? qreal(sample.usedPercent) : 0.0;
        points.append(QPointF(x, y));
        first = std::min(first, x);
        last = std::max(last, x);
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
    chart->addSeries(line);

    // A single sample still gets a span to stand in.
    if (last <= first) {
        first -= 3600 * millisecondsPerSecond;
        last += 3600 * millisecondsPerSecond;
    }

    QList<QLineSeries *> rules;
    {
        QColor ruleColour = secondary;
        ruleColour.setAlphaF(ruleColour.alphaF() * 0.6);
        QPen dashed(ruleColour);
        dashed.setWidthF(1);
        dashed.setCapStyle(Qt::FlatCap);
        dashed.setDashPattern({3, 3});
        for (double threshold : drawnThresholds(alerts)) {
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

    auto *x = new QDateTimeAxis;
    x->setObjectName(QStringLiteral("timeAxis"));
    const bool longSpan = (last - first) > 2 * 86400 * millisecondsPerSecond;
    x->setFormat(longSpan ? QStringLiteral("MMM d") : QStringLiteral("HH:mm"));
    x->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first)), QDateTime::fromMSecsSinceEpoch(qint64(last)));
    x->setTickCount(5);
    x->setLabelsColor(labels);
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
    y->setLabelsColor(labels);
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
