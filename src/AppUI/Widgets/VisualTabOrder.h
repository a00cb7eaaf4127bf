#pragma once

#include <QList>

class QWidget;

namespace AppUI {

// Keeps Tab moving through a window's controls in the order a reader sees
// them: top to bottom, and left to right within a line, whatever order the
// widgets were made or moved in.
namespace VisualTabOrder {

// The controls of `container` that Tab stops at now (shown, enabled,
// taking the focus by Tab, no focus proxy), in reading order.
QList<QWidget *> stops(QWidget *container);
// Chains those controls in reading order in the window's focus chain; the
// first keeps its place. Hidden controls keep theirs.
void apply(QWidget *container);

} // namespace VisualTabOrder

} // namespace AppUI
