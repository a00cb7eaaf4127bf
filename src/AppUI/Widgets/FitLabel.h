#pragma once

#include <QWidget>

namespace AppUI {

// One line of plain text that never wraps: when it does not fit it is first
// drawn smaller, down to `minimumScale` of its font, then elided.
class FitLabel : public QWidget {
    Q_OBJECT
public:
    explicit FitLabel(Qt::TextElideMode elide = Qt::ElideRight, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setMinimumScale(qreal scale);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setAlignment(Qt::Alignment alignment);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont drawnFont() const;

    QString m_text;
    Qt::TextElideMode m_elide;
    qreal m_minimumScale = 1.0;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace AppUI
