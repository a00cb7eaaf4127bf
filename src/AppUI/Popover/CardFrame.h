#pragma once

#include "AppUI/Popover/ReadingView.h"
#include "AppUI/Widgets/PaintCache.h"

namespace AppUI {

// A reading as a tile of the cards layout: 10 points of padding around its
// content on a rounded rectangle (radius 10) tinted with the secondary colour
// at 0.09. A stale tile is drawn at opacity 0.6 as a whole.
class CardFrame : public ReadingView {
    Q_OBJECT
protected:
    CardFrame(const Dashboard::Row &row, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;

private:
    PaintCache m_paintCache;
};

} // namespace AppUI
