#pragma once

class QHBoxLayout;
class QLabel;

namespace AppUI {

// The first line of a reading: `title` at the left and `value` at the right,
// on one baseline. Both labels show plain text on a single line.
QHBoxLayout *titleValueLine(QLabel *title, QLabel *value);

} // namespace AppUI
