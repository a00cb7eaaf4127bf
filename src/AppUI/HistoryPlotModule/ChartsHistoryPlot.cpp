/*
 * Turns one scene into a complete QChart and swaps it into the view. The filled area goes in
 * first, then the line, then one dashed rule per threshold. Two labelled axes follow, and every
 * series is attached to both so that all share one scale. Nothing is updated in place: the chart
 * shown before is deleted once its successor is set.
 */
#include "AppUI/HistoryPlotModule/ChartsHistoryPlot.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QLineSeries>

namespace AppUI {

namespace {

// An axis of marks at the given values, each labelled on its value.
QCategoryAxis *markedAxis(const QString &name, qreal from, qreal to, const QList<std::pair<QString, qreal>> &marks,
                          const HistoryPlotScene &scene)
{
    auto *axis = new QCategoryAxis;
    axis->setObjectName(name);
    axis->setRange(from, to);
    axis->setStartValue(from);
    // Qt ignores an append whose label is already present or whose value is not above the previous
    // one, so marks must come in ascending order with distinct labels.
    for (const auto &[label, at] : marks)
        axis->append(label, at);
    // The default centres a label inside its category: with marks at 0, 50 and 100, the label for
    // 100 would stand at 75.
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setLabelsFont(scene.labelFont);
    axis->setLabelsColor(scene.labelColour);
    axis->setGridLineColor(scene.gridColour);
    axis->setLinePenColor(scene.gridColour);
    axis->setTitleVisible(false);
    return axis;
}

} // namespace

ChartsHistoryPlot::ChartsHistoryPlot(QWidget *parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
}

void ChartsHistoryPlot::show(const HistoryPlotScene &scene)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(scene.margins);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);

    auto *line = new QLineSeries;
    line->setName(scene.usedName);
    line->replace(scene.line);
    auto *area = new QAreaSeries;
    // An area series does not own its upper line: the area does here.
    auto *areaTop = new QLineSeries(area);
    areaTop->replace(scene.areaEdge);
    area->setUpperSeries(areaTop);
    area->setName(scene.usedName);
    QLinearGradient fill(QPointF(0, 0), QPointF(0, 1));
    // Coordinates from 0 to 1 span the area's own bounding box, so the fade starts at the highest
    // point of the data, not at the top of the plot.
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = scene.accent;
    top.setAlphaF(0.35);
    QColor bottom = scene.accent;
    bottom.setAlphaF(0.05);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    area->setBrush(fill);
    area->setPen(Qt::NoPen);
    chart->addSeries(area);

    QPen linePen(scene.accent);
    linePen.setWidthF(1.5);
    line->setPen(linePen);
    if (scene.lineAsDots) {
        line->setPointsVisible(true);
        line->setMarkerSize(7);
        line->setColor(scene.accent);
    }
    chart->addSeries(line);

    QPen dashed(scene.thresholdColour);
    dashed.setWidthF(1);
    // Qt's default square cap lengthens each dash by half the pen width at both ends, turning 3 on
    // and 3 off into 4 on and 2 off.
    dashed.setCapStyle(Qt::FlatCap);
    dashed.setDashPattern({3, 3});
    for (double threshold : scene.thresholds) {
        auto *rule = new QLineSeries;
        rule->setName(scene.thresholdName);
        rule->setObjectName(QStringLiteral("thresholdLine"));
        rule->append(scene.first, threshold);
        rule->append(scene.last, threshold);
        rule->setPen(dashed);
        chart->addSeries(rule);
    }

    QCategoryAxis *x = markedAxis(QStringLiteral("timeAxis"), scene.first, scene.last, scene.timeMarks, scene);
    QCategoryAxis *y = markedAxis(QStringLiteral("percentAxis"), 0, 100, scene.percentMarks, scene);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // An axis must belong to the chart before a series can attach to it.
    for (QAbstractSeries *series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }

    // Read before setChart, which lets go of the earlier chart without deleting it.
    QChart *old = QChartView::chart();
    setChart(chart);
    // The view owned the chart it showed before.
    if (old && old != chart)
        delete old;
}

} // namespace AppUI

// C linkage keeps the symbol name unmangled, so it can be looked up by this exact string. The
// result points at the HistoryPlot base, so the QWidget has to be reached through widget(), not by
// reinterpreting the pointer.
extern "C" Q_DECL_EXPORT AppUI::HistoryPlot *tallybirdMakeHistoryPlot1(QWidget *parent)
{
    return new AppUI::ChartsHistoryPlot(parent);
}
