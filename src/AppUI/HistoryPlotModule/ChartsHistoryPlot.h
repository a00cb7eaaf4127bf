#pragma once

#include "AppUI/Panes/HistoryPlot.h"

#include <QChartView>

namespace AppUI {

// The History chart drawn with Qt Charts: an area with its line, dashed
// threshold lines and two category axes, built anew for each scene.
class ChartsHistoryPlot : public QChartView, public HistoryPlot {
    Q_OBJECT
public:
    explicit ChartsHistoryPlot(QWidget *parent = nullptr);

    QWidget *widget() override { return this; }
    QChartView *chartView() override { return this; }
    QChart *chart() const override { return QChartView::chart(); }
    void show(const HistoryPlotScene &scene) override;
};

} // namespace AppUI
