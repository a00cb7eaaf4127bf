#pragma once
#include "MenuBarUI/MenuBarImage.h"
#include "UsageCore/ProviderID.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace MenuBarUI {

// The small provider marks drawn before a provider's values: our own vector
// shapes on a 12-point square, stroked in one colour.
namespace ProviderGlyph {

// The symbol each mark stands for ("asterisk", "circle.hexagonpath",
// "dollarsign.circle").
QString symbolName(UsageCore::ProviderID provider);
// A 12 by 12 image of the mark in `color`, described by the provider's name.
// Never absent.
MenuBarImage image(UsageCore::ProviderID provider, const DrawColor &color);
// Draws the mark into `rect` (y-up points of an image `height` high).
void draw(QPainter &painter, UsageCore::ProviderID provider, const QRectF &rect, qreal height,
          const QColor &color);

} // namespace ProviderGlyph
} // namespace MenuBarUI
