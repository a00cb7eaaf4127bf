#pragma once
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

    bool isNull() const { return !render; }
};

// Paints every visible pixel of a template image in the panel foreground
// (white on a dark panel, black on a light one), keeping its coverage.
QImage recolourTemplate(const QImage &image, bool darkPanel);

} // namespace Platform
