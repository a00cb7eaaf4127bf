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

    // Draws the samples (in the order given) and the thresholds. The line
    // keeps, per pixel column, the first, lowest, highest and last sample.
    // Handing over the list shown already with the same thresholds changes
    // nothing.
    void display(const QList<UsageEngine::UsageSample> &samples, const UsageEngine::AlertSettings &alerts);

    QChart *chart() const;
    QChartView *chartView() const { return m_view; }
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

    QStackedLayout *m_stack;
    QLabel *m_empty;
    QChartView *m_view;
    int m_thresholdLines = 0;
    QList<UsageEngine::UsageSample> m_samples;
    UsageEngine::AlertSettings m_alerts;
    bool m_shown = false;
    int m_columns = 0;
    int m_builds = 0;
    int m_pointCount = 0;
};

} // namespace AppUI
