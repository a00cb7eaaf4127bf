/*
 * Puts a container's controls into reading order by where they stand. stops() measures them in
 * container coordinates, sorts them by top, cuts the list into lines and sorts each line by left.
 * apply() then links each neighbouring pair of that list.
 */
#include "AppUI/Widgets/VisualTabOrder.h"

#include <QRect>
#include <QWidget>

#include <algorithm>

namespace AppUI::VisualTabOrder {

namespace {

struct Placed {
    QWidget *widget;
    QRect rect;
};

bool takesTab(QWidget *widget, QWidget *container)
{
    return widget->isVisibleTo(container) && widget->isEnabled() && !widget->focusProxy()
        && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Two controls stand on one line when most of the shorter one lies level
// with the other (a label-high check box beside a taller button).
bool sameLine(const QRect &a, const QRect &b)
{
    // QRect::bottom() is the last row inside, hence the + 1. A button on rows 0 to 29 and a check
    // box on rows 8 to 23 overlap by 16, and 32 >= 16 puts them on one line.
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    return overlap * 2 >= std::min(a.height(), b.height());
}

} // namespace

QList<QWidget *> stops(QWidget *container)
{
    QList<Placed> placed;
    for (QWidget *widget : container->findChildren<QWidget *>()) {
        if (widget->isWindow() || !takesTab(widget, container))
            continue;
        placed.append({widget, QRect(widget->mapTo(container, QPoint(0, 0)), widget->size())});
    }
    // Lines from the top; within a line from the left.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        return a.rect.top() < b.rect.top() || (a.rect.top() == b.rect.top() && a.rect.left() < b.rect.left());
    });
    QList<QWidget *> ordered;
    qsizetype start = 0;
    while (start < placed.size()) {
        // Candidates are compared with the line's first control, not with their neighbour, so a
        // staircase of controls does not run on as one line.
        const QRect first = placed[start].rect;
        qsizetype end = start + 1;
        while (end < placed.size() && sameLine(first, placed[end].rect))
            ++end;
        // Tops may differ within a line: a check box at top 8, left 0 still stands after a button
        // at top 0, left 200.
        std::stable_sort(placed.begin() + start, placed.begin() + end,
                         [](const Placed &a, const Placed &b) { return a.rect.left() < b.rect.left(); });
        for (qsizetype i = start; i < end; ++i)
            ordered.append(placed[i].widget);
        start = end;
    }
    return ordered;
}

void apply(QWidget *container)
{
    const QList<QWidget *> ordered = stops(container);
    for (qsizetype i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1], ordered[i]);
}

} // namespace AppUI::VisualTabOrder
