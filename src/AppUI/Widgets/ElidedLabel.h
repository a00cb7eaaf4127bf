#pragma once

#include <QLabel>

namespace AppUI {

// A one-line plain-text label that may become narrower than its text: what
// does not fit is elided, and the tool tip then shows the whole text.
// text() stays the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget *parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;

    Qt::TextElideMode m_mode;
};

} // namespace AppUI
