#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace AppUI {

// One dot of the set-up window's step row: a square with corners rounded by
// 3 px, filled with its colour, drawn as a style sheet's "background-color;
// border-radius: 3px" draws it, without the style sheet machinery (whose
// first use loads a good deal of Qt).
class StepDot : public QWidget {
    Q_OBJECT
public:
    explicit StepDot(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The filled outline in `rect`, traced as the style sheet traces a
    // border clip with 3 px radii and no border.
    static QPainterPath outline(const QRectF &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

} // namespace AppUI
