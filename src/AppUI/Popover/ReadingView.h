#pragma once

#include "AppUI/Popover/Dashboard.h"

#include <QWidget>

namespace AppUI {

class GaugeBar;

// What every view of one dashboard row shares: it keeps the row, shows it
// again when the row or the palette changes, takes its accessible name from
// it and is dimmed while the row is stale. A view fills its own widgets in
// showRow() and calls render() once at the end of its constructor.
class ReadingView : public QWidget {
    Q_OBJECT
public:
    const Dashboard::Row &row() const { return m_row; }
    void setRow(const Dashboard::Row &row);

protected:
    ReadingView(const Dashboard::Row &row, QWidget *parent);

    void changeEvent(QEvent *event) override;
    virtual void showRow() = 0;
    void render();
    // Shows the row's fraction on `gauge`, hidden without one; the even-pace
    // marker and its colour only when `withPace`.
    void showGauge(GaugeBar *gauge, bool withPace) const;

private:
    Dashboard::Row m_row;
};

// Draws `widget` (and everything in it) at opacity 0.6 while `stale`.
void setStaleDimming(QWidget *widget, bool stale);
// True while `widget` is dimmed by setStaleDimming.
bool isStaleDimmed(const QWidget *widget);

} // namespace AppUI
