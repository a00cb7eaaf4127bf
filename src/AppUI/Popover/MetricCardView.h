#pragma once

#include "AppUI/Popover/CardFrame.h"

class QLabel;

namespace AppUI {

class FitLabel;
class GaugeBar;

// One percent reading in the cards layout: caption, large value, remaining
// share, gauge, then the short reset and pace lines (their long forms as
// tool tips).
class MetricCardView : public CardFrame {
    Q_OBJECT
public:
    explicit MetricCardView(const Dashboard::Row &row, QWidget *parent = nullptr);

protected:
    void showRow() override;

private:
    FitLabel *m_title;
    FitLabel *m_value;
    QLabel *m_remaining;
    GaugeBar *m_gauge;
    QLabel *m_reset;
    QLabel *m_pace;
};

} // namespace AppUI
