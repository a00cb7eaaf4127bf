#pragma once

#include <QColor>
#include <QStringView>

#include <optional>

namespace MenuBarUI {

// Reads a custom colour text: spaces and tabs trimmed at both ends, one
// leading "#" dropped, then exactly six hexadecimal digits (either case) as
// red, green and blue. Anything else gives nothing. The colour is sRGB with
// alpha 1.
std::optional<QColor> colorFromHex(QStringView text);

} // namespace MenuBarUI
