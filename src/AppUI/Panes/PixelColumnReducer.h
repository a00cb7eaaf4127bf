#pragma once

#include <QList>
#include <QPointF>

namespace AppUI {

// Thins a polyline to what a chart of a given width in pixels can show.
// Points are split into runs that fall into the same pixel column, in the
// order given; of each run only the first, lowest, highest and last point
// are kept (in their order), so every peak and every crossing of a
// horizontal line stays exactly where it was.
class PixelColumnReducer {
public:
    // `left` and `right` are the x values at the plot's edges; `columns`
    // is the plot's width in device pixels (at least 1).
    PixelColumnReducer(double left, double right, int columns);

    int column(double x) const;
    QList<QPointF> reduce(const QList<QPointF> &points) const;
    // The top edge of the area under the points: a run of one point stays
    // as it is; a longer run becomes its highest value held from its first
    // to its last point. The area filled below it covers, in each pixel
    // column, what the area below the line covers, without the line's
    // up-and-down strokes inside the column (costly to fill).
    QList<QPointF> upperEnvelope(const QList<QPointF> &points) const;

private:
    double m_left;
    double m_scale;
    int m_columns;
};

} // namespace AppUI
