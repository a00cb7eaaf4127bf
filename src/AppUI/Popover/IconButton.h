#pragma once

#include <QToolButton>

#include <functional>

namespace AppUI {

// The popover's borderless symbol button: the symbol at 13 points centred in
// a 22-point square that is clickable as a whole. The help text is the tool
// tip and the accessible name; the property "symbol" holds the symbol's name.
// Tab reaches it and rings it; Space presses it.
class IconButton : public QToolButton {
    Q_OBJECT
public:
    IconButton(const QString &symbol, const QString &help, std::function<void()> action,
               QWidget *parent = nullptr);

    QString symbol() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_action;
};

} // namespace AppUI
