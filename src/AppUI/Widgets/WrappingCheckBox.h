#pragma once

#include <QCheckBox>

namespace AppUI {

// A check box whose text wraps onto further lines when its row is narrower
// than the text, so a long title never widens its pane. It stays an ordinary
// QCheckBox for the keyboard, accessibility and its signals; all of it,
// text included, takes a click.
class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(const QString &text = {}, QWidget *parent = nullptr);
    explicit WrappingCheckBox(QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    // The text's lines at the current width (one when it fits).
    int lineCount() const;

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect indicatorRect() const;
    int textLeft() const;
    QRect textBounds(int width) const;
};

} // namespace AppUI
