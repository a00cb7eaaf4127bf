#pragma once

#include <QMenu>

class QAbstractButton;
class QAction;

// What removes or signs out looks the same everywhere: its text in the
// palette's red. Marked widgets and actions carry the property
// "destructive".
namespace AppUI::Destructive {

void style(QAbstractButton *button);
void mark(QAction *action);
bool isMarked(const QObject *object);

} // namespace AppUI::Destructive

namespace AppUI {

// A menu that draws its destructive actions' text in red.
class ActionsMenu : public QMenu {
    Q_OBJECT
public:
    explicit ActionsMenu(QWidget *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

} // namespace AppUI
