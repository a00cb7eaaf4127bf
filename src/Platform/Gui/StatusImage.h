#pragma once
#include "Platform/Gui/SystemColor.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>

namespace Platform {

// A status item's picture: a size in points and a way to draw it at any
// device pixel ratio. Template images are recoloured to the panel's
// foreground before they are shown.
struct StatusImage {
    QSizeF size;
    std::function<QImage(qreal devicePixelRatio)> render;
    bool isTemplate = false;
    QString accessibilityText;
    // The same item as a square icon drawn for exactly `pixels`×`pixels`
    // on a panel of the given appearance, for panels that draw icons only;
    // none: the wide image is fitted in.
    std::function<QImage(int pixels, Appearance panel)> square;
    // Text a panel may draw beside the icon (empty: none) and the widest
    // form it takes, so that the panel keeps its width while it changes.
    QString label;
    QString labelGuide;

    bool isNull() const { return !render; }
};

// Paints every visible pixel of a template image in the panel foreground
// (white on a dark panel, black on a light one), keeping its coverage.
QImage recolourTemplate(const QImage &image, bool darkPanel);

// A `pixels`×`pixels` picture of the item: its square icon, or else its
// wide image shrunk into the middle band of the square.
QImage squareImage(const StatusImage &image, int pixels, bool darkPanel);

} // namespace Platform
