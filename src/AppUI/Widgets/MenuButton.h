#pragma once

#include <QToolButton>

namespace AppUI {

// A tool button that opens its menu on a press and keeps the menu's arrow
// in a space of its own at the right, clear of the text. A button that
// shows only a symbol can go without the arrow.
class MenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit MenuButton(QWidget *parent = nullptr);

    bool showsIndicator() const { return m_showsIndicator; }
    void setShowsIndicator(bool shows);

    // Where the arrow is drawn (empty without a menu or an arrow).
    QRect indicatorRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int indicatorWidth() const;

    bool m_showsIndicator = true;
};

} // namespace AppUI
