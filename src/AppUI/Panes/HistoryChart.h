#pragma once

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
// y fixed from 0% to 100%. Without samples it says so instead.
class HistoryChart : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChart(QWidget *parent = nullptr);

    // Draws the samples (in the order given) and the thresholds.
    void display(const QList<UsageEngine::UsageSample> &samples, const UsageEngine::AlertSettings &alerts);

    QChart *chart() const;
    QChartView *chartView() const { return m_view; }
    // The number of dashed threshold lines drawn.
    int thresholdLineCount() const { return m_thresholdLines; }

    static constexpr int height = 200;

private:
    QStackedLayout *m_stack;
    QLabel *m_empty;
    QChartView *m_view;
    int m_thresholdLines = 0;
};

} // namespace AppUI
