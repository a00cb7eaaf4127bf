#pragma once
#include "MenuBarUI/DrawOp.h"
#include "Platform/Gui/StatusImage.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <optional>

namespace MenuBarUI {

// A menu-bar image: a size in points and the draw operations that paint
// it, replayed every time it is rendered (nothing is rasterised ahead).
class MenuBarImage {
public:
    QSizeF size;
    QList<DrawOp> ops;
    // Drawn in black and recoloured to the panel's foreground when shown.
    bool isTemplate = false;
    QString accessibilityText;
    // The appearance the colours resolve under; none: the caller's.
    std::optional<Platform::Appearance> appearance;

    // Replays the operations into a painter set up in y-down points of
    // this image (origin top-left).
    void draw(QPainter &painter, Platform::Appearance fallback = Platform::Appearance::light) const;
    // A ceil(W·dpr) × ceil(H·dpr) premultiplied ARGB32 image with that
    // device pixel ratio, antialiased.
    QImage render(qreal devicePixelRatio,
                  Platform::Appearance fallback = Platform::Appearance::light) const;
    // What a status item shows; it renders under the item's appearance
    // unless this image has one of its own.
    Platform::StatusImage toStatusImage(Platform::Appearance panel) const;

    friend bool operator==(const MenuBarImage &, const MenuBarImage &) = default;
};

} // namespace MenuBarUI
