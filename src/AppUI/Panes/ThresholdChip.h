#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace AppUI {

// One alert threshold of the Notifications pane: "75%" and a remove button
// on a capsule. The chip stands for its value for as long as it lives.
class ThresholdChip : public QWidget {
    Q_OBJECT
public:
    explicit ThresholdChip(double value, QWidget *parent = nullptr);

    double value() const { return m_value; }
    QToolButton *removeButton() const { return m_remove; }

    // Called when the user clicks the remove button.
    std::function<void(double)> onRemove;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value;
    QLabel *m_text;
    QToolButton *m_remove;
};

} // namespace AppUI
