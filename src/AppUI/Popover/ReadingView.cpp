/*
 * Keeps one dashboard row and pushes it into the widgets of a concrete view. setRow() and a
 * palette change both end in render(), which runs the view's showRow(), refreshes the accessible
 * name and sets the stale dimming. The two free functions keep the dimmed state in the widget's
 * graphics effect, not in a flag.
 */
#include "AppUI/Popover/ReadingView.h"

#include "AppUI/Popover/GaugeBar.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>

namespace AppUI {

// Only stores the row: showRow() is pure virtual at this point, so the derived constructor has to
// call render() itself once its widgets exist.
ReadingView::ReadingView(const Dashboard::Row &row, QWidget *parent)
    : QWidget(parent)
    , m_row(row)
{
}

void ReadingView::setRow(const Dashboard::Row &row)
{
    if (row == m_row)
        return;
    m_row = row;
    render();
}

void ReadingView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        render();
    QWidget::changeEvent(event);
}

void ReadingView::render()
{
    showRow();
    const QString name = m_row.title + QStringLiteral(", ") + m_row.value;
    if (name != accessibleName())
        setAccessibleName(name);
    setStaleDimming(this, m_row.isStale);
}

void ReadingView::showGauge(GaugeBar *gauge, bool withPace) const
{
    // A gauge hidden for lack of a fraction keeps its old values; they are overwritten before it
    // matters, because a row with a fraction sets them again here.
    gauge->setVisible(m_row.fraction.has_value());
    if (!m_row.fraction)
        return;
    if (withPace)
        gauge->set(*m_row.fraction, m_row.level, m_row.timeMarker, m_row.pace);
    else
        gauge->set(*m_row.fraction, m_row.level, std::nullopt, std::nullopt);
}

void setStaleDimming(QWidget *widget, bool stale)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!stale) {
        // Passing null makes the widget delete the effect it owns, so no separate delete is
        // needed.
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    // An effect already in place is reused, so repeated stale renders don't stack or recreate it.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(0.6);
}

bool isStaleDimmed(const QWidget *widget)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect && effect->opacity() < 1.0;
}

} // namespace AppUI
