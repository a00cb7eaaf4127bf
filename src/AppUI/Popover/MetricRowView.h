#pragma once

#include "AppUI/Popover/Dashboard.h"

#include <QWidget>

class QLabel;

namespace AppUI {

class GaugeBar;
class ResetPaceBlock;

// One reading in the list layout: title and value, the gauge, then the reset
// and pace lines side by side, or stacked when they do not fit.
class MetricRowView : public QWidget {
    Q_OBJECT
public:
    explicit MetricRowView(const Dashboard::Row &row, QWidget *parent = nullptr);

    const Dashboard::Row &row() const { return m_row; }
    void setRow(const Dashboard::Row &row);

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    Dashboard::Row m_row;
    QLabel *m_title;
    QLabel *m_value;
    GaugeBar *m_gauge;
    ResetPaceBlock *m_lines;
};

} // namespace AppUI
