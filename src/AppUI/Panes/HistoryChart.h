#pragma once

#include "AppUI/Panes/HistoryPlot.h"
#include "AppUI/Panes/HistoryRange.h"
#include "AppUI/Panes/HistoryTimeAxis.h"
#include "UsageCore/ClockStyle.h"
#include "UsageEngine/AlertSettings.h"
#include "UsageEngine/UsageSample.h"

#include <QList>
#include <QWidget>

class QChart;
class QChartView;
class QLabel;
class QStackedLayout;

namespace AppUI {

// The History pane's chart of one series: percent used over time as an area
// with its line, the alert thresholds as dashed lines while alerts are on,
// y fixed from 0% to 100%, x the chosen range ending now. Without samples
// it says so instead. The drawing itself is left to a HistoryPlot, loaded on
// first use.
class HistoryChart : public QWidget {
    Q_OBJECT
public:
    // What the x axis covers: `range` ending at `now`, its marks in `clock`.
    struct Span {
        HistoryRange range = HistoryRange::week;
        UsageCore::Timestamp now = 0;
        UsageCore::ClockStyle clock = UsageCore::ClockStyle::system;
        friend bool operator==(const Span &, const Span &) = default;
    };

    // `makePlot` makes the plot drawing the chart (by default the one of
    // the module HistoryPlotLoader loads); a plot it does not give leaves
    // the chart hidden.
    explicit HistoryChart(QWidget *parent = nullptr, MakeHistoryPlot makePlot = nullptr);

    // Draws the samples (in the order given) and the thresholds over the
    // span. The line keeps, per pixel column, the first, lowest, highest and
    // last sample; a sample with no neighbour on screen shows as a dot.
    // Handing over the list shown already with the same thresholds and span
    // changes nothing.
    void display(const QList<UsageEngine::UsageSample> &samples, const UsageEngine::AlertSettings &alerts,
                 const Span &span);

    // The time axis drawn (tests).
    const HistoryTimeAxis &timeAxis() const { return m_axis; }

    // The chart drawn and its view (tests); nullptr without the module
    // that draws charts.
    QChart *chart() const;
    QChartView *chartView() const;
    // The number of dashed threshold lines drawn.
    int thresholdLineCount() const { return m_thresholdLines; }

    // Charts built so far, and the points of the last one's line (tests).
    int buildCount() const { return m_builds; }
    int pointCount() const { return m_pointCount; }

    static constexpr int height = 200;
    // The width a chart is thinned for before it was laid out.
    static constexpr int designedWidth = 480;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Device pixel columns the line is thinned to.
    int plotColumns() const;
    // The plot's width in pixels, about.
    int plotWidth() const;
    // The widest label of the marks, in pixels.
    int widestTickLabel() const;
    // How many time marks the chart's width holds.
    int tickRoom() const;
    // Half a label's width as a share of the plot's.
    double halfLabelShare() const;
    // The axes' label font: caption size.
    QFont labelFont() const;
    void build();
    // The plot drawing the chart, made on first use; nullptr (and the chart
    // hidden) when the module drawing charts is missing.
    HistoryPlot *plot() const;

    QStackedLayout *m_stack;
    QLabel *m_empty;
    mutable HistoryPlot *m_plot = nullptr;
    mutable bool m_plotMissing = false;
    MakeHistoryPlot m_makePlot;
    int m_thresholdLines = 0;
    QList<UsageEngine::UsageSample> m_samples;
    UsageEngine::AlertSettings m_alerts;
    Span m_span;
    HistoryTimeAxis m_axis;
    int m_tickRoom = 0;
    bool m_shown = false;
    int m_columns = 0;
    int m_builds = 0;
    int m_pointCount = 0;
};

} // namespace AppUI
