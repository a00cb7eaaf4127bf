#pragma once

#include "AppUI/Popover/ReadingView.h"

class QLabel;

namespace AppUI {

class GaugeBar;
class ResetPaceBlock;

// One reading in the list layout: title and value, the gauge, then the reset
// and pace lines side by side, or stacked when they do not fit.
class MetricRowView : public ReadingView {
    Q_OBJECT
public:
    explicit MetricRowView(const Dashboard::Row &row, QWidget *parent = nullptr);

protected:
    void showRow() override;

private:
    QLabel *m_title;
    QLabel *m_value;
    GaugeBar *m_gauge;
    ResetPaceBlock *m_lines;
};

} // namespace AppUI
