#include "AppUI/Panes/HistoryChart.h"

#include "AppUI/Panes/HistoryPlot.h"
#include "AppUI/Panes/HistoryPlotLoader.h"
#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/PixelColumnReducer.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/PopoverPalette.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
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

HistoryChart::HistoryChart(QWidget *parent, MakeHistoryPlot makePlot)
    : QWidget(parent)
    , m_makePlot(makePlot ? makePlot : &HistoryPlotLoader::make)
{
    setObjectName(QStringLiteral("historyChart"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_empty = PaneText::label(Tr::tr("No samples in this range."), this);
    m_empty->setObjectName(QStringLiteral("noSamplesLabel"));
    PaneText::setColor(m_empty, Palette::Color::secondary);
    m_stack->addWidget(m_empty);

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
    // The chart gives each label the plot's width divided by the number of
    // marks and one (the axis' start counts too), less 2 pixels of padding
    // on either side, and cuts a label short ("12. D…") whose box (its text
    // and a pixel) is wider; the plot is narrower than the chart by the
    // percent labels and by the room kept past its right end for half the
    // last label.
    const int widest = widestTickLabel();
    const int plot = plotWidth() - (widest / 2 + 2);
    return std::max(1, plot / (widest + 6) - 1);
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
    HistoryPlot *plot = this->plot();
    return plot ? plot->chart() : nullptr;
}

QChartView *HistoryChart::chartView() const
{
    HistoryPlot *plot = this->plot();
    return plot ? plot->chartView() : nullptr;
}

HistoryPlot *HistoryChart::plot() const
{
    if (m_plot || m_plotMissing)
        return m_plot;
    auto *self = const_cast<HistoryChart *>(this);
    m_plot = m_makePlot(self);
    if (!m_plot) {
        // No chart to draw with: the pane shows its other parts alone.
        m_plotMissing = true;
        self->hide();
        return nullptr;
    }
    QWidget *view = m_plot->widget();
    // A picture, not a control: no stop for Tab.
    view->setFocusPolicy(Qt::NoFocus);
    view->setObjectName(QStringLiteral("historyChartView"));
    view->setFixedHeight(height);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    m_stack->addWidget(view);
    return m_plot;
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
    // The first chart shown loads what draws it, so the view is in the
    // layout (at its height) whether or not there are samples.
    plot();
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

    HistoryPlot *plot = this->plot();
    if (!plot)
        return;

    HistoryPlotScene scene;
    scene.first = first;
    scene.last = last;
    scene.labelFont = labelFont();
    const QFontMetrics metrics(scene.labelFont);
    // Room for half of the top percent label above the plot and half of a
    // date label past its right end, so neither is cut.
    const int widestLast = m_axis.ticks.isEmpty() ? 0 : metrics.horizontalAdvance(m_axis.ticks.last().label);
    scene.margins = QMargins(0, metrics.height() / 2 + 2, widestLast / 2 + 2, 0);

    const QColor secondary = Palette::resolve(Palette::Color::secondary, *this);
    scene.labelColour = Palette::text(Palette::Color::secondary, *this);
    // The line in the accent colour, or the shade of it that stands out
    // from the plot's background as a graphic must (a dark highlight on a
    // dark window would hardly show).
    scene.accent = Palette::readable(Palette::resolve(Palette::Color::accent, *this),
                                     palette().color(QPalette::Window), Palette::minimumGraphicContrast);
    scene.gridColour = secondary;
    scene.gridColour.setAlphaF(0.3);
    scene.thresholdColour = secondary;
    scene.thresholdColour.setAlphaF(secondary.alphaF() * 0.6);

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
    scene.areaEdge = reducer.upperEnvelope(points);
    points = reducer.reduce(points);
    m_pointCount = int(points.size());
    //: Chart series: the percentage of a limit used.
    scene.usedName = Tr::tr("Used");
    // Samples that all fall within a few pixels (a single one, a new
    // account's first minutes) draw no line to speak of: they show as dots.
    qreal lowest = points.isEmpty() ? 0 : points.first().x();
    qreal highest = lowest;
    for (const QPointF &point : points) {
        lowest = std::min(lowest, point.x());
        highest = std::max(highest, point.x());
    }
    const qreal columnWidth = (last - first) / std::max(m_columns, 1);
    scene.lineAsDots = highest - lowest < 4 * columnWidth;
    scene.line = std::move(points);

    scene.thresholdName = Tr::tr("Threshold");
    scene.thresholds = drawnThresholds(m_alerts);
    m_thresholdLines = int(scene.thresholds.size());

    // Marks at whole hours or days, each labelled on its value; percent
    // fixed 0–100 with a mark and a grid line every 25.
    for (const HistoryTimeAxis::Tick &tick : m_axis.ticks)
        scene.timeMarks.append({tick.label, chartX(tick.at)});
    for (int value = 0; value <= 100; value += 25)
        scene.percentMarks.append({Tr::tr("%1%").arg(value), qreal(value)});

    plot->show(scene);
    m_stack->setCurrentWidget(plot->widget());
}

} // namespace AppUI
