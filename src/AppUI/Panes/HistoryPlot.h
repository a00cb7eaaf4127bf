#pragma once

// The drawing half of the History chart. HistoryChart works out what to
// show; a HistoryPlot draws it with Qt Charts. The plot lives in a module of
// its own (libtallybird-history-plot.so), loaded by HistoryPlotLoader the
// first time a chart is shown, so the program starts without Qt Charts and
// what it pulls in. Only Qt types cross between the two: the module links
// no code of this library.

#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QString>

#include <utility>

class QChart;
class QChartView;
class QWidget;

namespace AppUI {

// Everything one chart shows, positions in chart values: x in milliseconds
// since 1970, y in percent.
struct HistoryPlotScene {
    // The "Used" line, thinned to the plot's pixel columns.
    QList<QPointF> line;
    // The upper edge of the area filled below the line.
    QList<QPointF> areaEdge;
    // Samples too close together for a line: draw the points as dots.
    bool lineAsDots = false;
    // Dashed lines across the plot at these percentages.
    QList<double> thresholds;
    // The x range of the plot.
    qreal first = 0;
    qreal last = 0;
    // Marks with their labels, by value.
    QList<std::pair<QString, qreal>> timeMarks;
    QList<std::pair<QString, qreal>> percentMarks;
    // Series names (translated).
    QString usedName;
    QString thresholdName;
    QFont labelFont;
    QColor labelColour;
    QColor gridColour;
    QColor accent;
    QColor thresholdColour;
    // Room around the plot for labels reaching past it.
    QMargins margins;
};

class HistoryPlot {
public:
    virtual ~HistoryPlot() = default;
    // The widget drawing the plot: a child of the parent it was made for,
    // which owns it (and this plot with it).
    virtual QWidget *widget() = 0;
    virtual QChartView *chartView() = 0;
    virtual QChart *chart() const = 0;
    // Draws `scene` in place of what was drawn.
    virtual void show(const HistoryPlotScene &scene) = 0;
};

// The module's one entry point: a new plot, child of `parent`. Its name
// carries the version of the interface above; a module of another version
// is not used.
using MakeHistoryPlot = HistoryPlot *(*)(QWidget *parent);
inline constexpr char makeHistoryPlotSymbol[] = "tallybirdMakeHistoryPlot1";

} // namespace AppUI
