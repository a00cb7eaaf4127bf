#pragma once

#include "AppUI/Popover/CardFrame.h"
#include "AppUI/Popover/Dashboard.h"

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

    const Dashboard::Row &row() const { return m_row; }
    void setRow(const Dashboard::Row &row);

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    Dashboard::Row m_row;
    FitLabel *m_title;
    FitLabel *m_value;
    QLabel *m_remaining;
    GaugeBar *m_gauge;
    QLabel *m_reset;
    QLabel *m_pace;
};

} // namespace AppUI
