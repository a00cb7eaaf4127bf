#pragma once

#include "AppUI/Popover/CardFrame.h"

class QLabel;

namespace AppUI {

class GaugeBar;

// One money reading in the cards layout, full width: caption and amount on
// one line, then a gauge without the even-pace marker.
class MoneyCardView : public CardFrame {
    Q_OBJECT
public:
    explicit MoneyCardView(const Dashboard::Row &row, QWidget *parent = nullptr);

protected:
    void showRow() override;

private:
    QLabel *m_title;
    QLabel *m_value;
    GaugeBar *m_gauge;
};

} // namespace AppUI
