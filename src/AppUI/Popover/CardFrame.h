#pragma once

#include <QWidget>

namespace AppUI {

// A tile of the cards layout: 10 points of padding around its content on a
// rounded rectangle (radius 10) tinted with the secondary colour at 0.09.
// A stale tile is drawn at opacity 0.6 as a whole.
class CardFrame : public QWidget {
    Q_OBJECT
public:
    explicit CardFrame(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Draws `widget` (and everything in it) at opacity 0.6 while `stale`.
void setStaleDimming(QWidget *widget, bool stale);
// True while `widget` is dimmed by setStaleDimming.
bool isStaleDimmed(const QWidget *widget);

} // namespace AppUI
