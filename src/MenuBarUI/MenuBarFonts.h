#pragma once
#include <QFont>
#include <QString>

namespace MenuBarUI::MenuBarFonts {

// The system font of the given pixel size (points in the menu bar) and weight.
QFont system(int size, QFont::Weight weight);
// The same with tabular digits where the family has them (Qt 6.4 cannot
// ask for them, so the family's own digits are used).
QFont monospacedDigit(int size, QFont::Weight weight);

// Tests pin one family so images look the same on every machine; an empty
// text goes back to the system font.
void setFamilyOverride(const QString &family);

} // namespace MenuBarUI::MenuBarFonts
