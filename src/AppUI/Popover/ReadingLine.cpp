/*
 * Pins a title label to the left and a value label to the right with a stretch between them that
 * takes the spare width; the returned layout has no parent, so the caller must place it.
 */
#include "AppUI/Popover/ReadingLine.h"

#include <QHBoxLayout>
#include <QLabel>

namespace AppUI {

QHBoxLayout *titleValueLine(QLabel *title, QLabel *value)
{
    for (QLabel *label : {title, value}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
    }
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(title, 0, Qt::AlignBaseline);
    line->addStretch(1);
    line->addWidget(value, 0, Qt::AlignBaseline);
    return line;
}

} // namespace AppUI
