#pragma once

#include "AppUI/Popover/ReadingView.h"
#include "AppUI/Widgets/PaintCache.h"

namespace AppUI {

// A reading as a tile of the cards layout: 10 points of padding around its
// content on a rounded rectangle (radius 10) tinted with the secondary colour
// at 0.09. A stale tile is drawn at opacity 0.6 as a whole. Its palette's
// window colour is that tint over the window, so the colours of the texts
// inside are worked out against what they stand on.
class CardFrame : public ReadingView {
    Q_OBJECT
protected:
    CardFrame(const Dashboard::Row &row, QWidget *parent);

    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void takeTintAsBackground();

    bool m_takingTint = false;

    PaintCache m_paintCache;
};

} // namespace AppUI
