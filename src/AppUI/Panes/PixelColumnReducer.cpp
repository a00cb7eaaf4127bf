/*
 * Maps x values to pixel columns and thins a list of points one column at a time. Both reducing
 * methods walk the list once: they grow a run while neighbouring points share a column, emit a few
 * points for it and go on behind it. The points are not sorted by x, so a column that is left and
 * entered again gives separate runs.
 */
#include "AppUI/Panes/PixelColumnReducer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace AppUI {

PixelColumnReducer::PixelColumnReducer(double left, double right, int columns)
    : m_left(left)
    , m_columns(std::max(1, columns))
{
    const double span = right - left;
    // An empty, reversed or non-finite span gives scale 0, which puts every x in column 0.
    m_scale = std::isfinite(span) && span > 0 ? m_columns / span : 0.0;
}

int PixelColumnReducer::column(double x) const
{
    const double at = (x - m_left) * m_scale;
    if (!(at > 0)) // also NaN
        return 0;
    // Compared before the cast, as converting an out-of-range double to int is undefined. With
    // edges 0 and 100 and 50 columns, x 30 gives 15 and x 100 gives 49.
    if (at >= m_columns)
        return m_columns - 1;
    return int(at);
}

QList<QPointF> PixelColumnReducer::reduce(const QList<QPointF> &points) const
{
    const qsizetype count = points.size();
    if (count <= 4)
        return points;
    QList<QPointF> kept;
    kept.reserve(std::min<qsizetype>(count, qsizetype(m_columns) * 4 + 4));

    qsizetype start = 0;
    while (start < count) {
        const int at = column(points[start].x());
        qsizetype end = start + 1;
        qsizetype lowest = start;
        qsizetype highest = start;
        while (end < count && column(points[end].x()) == at) {
            if (points[end].y() < points[lowest].y())
                lowest = end;
            if (points[end].y() > points[highest].y())
                highest = end;
            ++end;
        }
        std::array<qsizetype, 4> picks{start, lowest, highest, end - 1};
        // Sorting restores the input order and brings equal indices together, so the loop can drop
        // repeats: y values 1, 2, 3 keep the first and last point.
        std::sort(picks.begin(), picks.end());
        qsizetype previous = -1;
        for (const qsizetype index : picks) {
            if (index != previous)
                kept.append(points[index]);
            previous = index;
        }
        start = end;
    }
    return kept;
}

QList<QPointF> PixelColumnReducer::upperEnvelope(const QList<QPointF> &points) const
{
    const qsizetype count = points.size();
    QList<QPointF> edge;
    edge.reserve(std::min<qsizetype>(count, qsizetype(m_columns) * 2 + 2));
    qsizetype start = 0;
    while (start < count) {
        const int at = column(points[start].x());
        qsizetype end = start + 1;
        double highest = points[start].y();
        while (end < count && column(points[end].x()) == at) {
            highest = std::max(highest, points[end].y());
            ++end;
        }
        if (end - start == 1) {
            edge.append(points[start]);
        } else {
            edge.append(QPointF(points[start].x(), highest));
            edge.append(QPointF(points[end - 1].x(), highest));
        }
        start = end;
    }
    return edge;
}

} // namespace AppUI
