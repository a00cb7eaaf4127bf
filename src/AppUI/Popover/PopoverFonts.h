#pragma once

#include <QFont>

// The popover's text styles, in pixels of the system family: body 13,
// headline 13 semibold, callout 12, subheadline 11, caption and caption2 10.
namespace AppUI::PopoverFonts {

enum class Style { body, headline, callout, subheadline, caption, caption2 };

QFont font(Style style, QFont::Weight weight = QFont::Normal);
// The system family at `pixelSize`.
QFont sized(qreal pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace AppUI::PopoverFonts
