/*
 * Checks that thinning a chart line to a pixel width loses nothing the screen would show.
 * quarter() makes a long sample line, the tests pass it through reduce() or upperEnvelope(), and
 * runs() sums up the points before and after by pixel column so that the two can be compared. Both
 * sides of a comparison must use the same reducer, because its column() decides which points fall
 * together. Short, unordered and zero-width inputs come from the data rows, and
 * columnsAtTheEdges() tests the mapping itself.
 */
#include "AppUI/Panes/PixelColumnReducer.h"

#include <QTest>

#include <cmath>

using AppUI::PixelColumnReducer;

namespace {

struct Run {
    int column = 0;
    QPointF first, last;
    double low = 0, high = 0;
    bool operator==(const Run &) const = default;
};

// The points as runs of one pixel column each, in order.
QList<Run> runs(const QList<QPointF> &points, const PixelColumnReducer &reducer)
{
    QList<Run> result;
    for (const QPointF &p : points) {
        const int column = reducer.column(p.x());
        // A run ends when the column changes, so a return to an earlier column starts a new run
        // instead of joining the old one. With 10 columns over 0 to 100, the x values 5, 7, 12, 3
        // give runs in columns 0, 1 and 0.
        if (result.isEmpty() || result.last().column != column) {
            result.append(Run{column, p, p, p.y(), p.y()});
            continue;
        }
        Run &run = result.last();
        run.last = p;
        run.low = std::min(run.low, p.y());
        run.high = std::max(run.high, p.y());
    }
    return result;
}

bool isSubsequence(const QList<QPointF> &part, const QList<QPointF> &whole)
{
    qsizetype at = 0;
    for (const QPointF &p : part) {
        while (at < whole.size() && whole[at] != p)
            ++at;
        if (at == whole.size())
            return false;
        // Steps past the matched point, so one original cannot stand for two kept points, even
        // among equal ones.
        ++at;
    }
    return true;
}

// Three months of half-hourly samples: a slow climb that resets weekly,
// jitter, one short spike to 97 and a sawtooth across 80.
QList<QPointF> quarter()
{
    QList<QPointF> points;
    const double start = 1.7e12;
    for (int i = 0; i < 90 * 48; ++i) {
        const double x = start + i * 1800e3;
        // A week is 336 samples, so the climb ends at 335 * 0.25 = 83.75 and the sine adds at most
        // 3: the 97 at index 2000 is higher than every other point. The clamp below cuts off
        // jitter that dips under 0 early in a week.
        double y = (i % (7 * 48)) * 0.25 + std::sin(i * 0.7) * 3;
        if (i == 2000)
            y = 97;
        if (i >= 3000 && i < 3040)
            y = i % 2 ? 85 : 75;
        points.append(QPointF(x, std::clamp(y, 0.0, 100.0)));
    }
    return points;
}

} // namespace

// QTest holds data columns by meta type, so addColumn and QFETCH need the list declared as one.
Q_DECLARE_METATYPE(QList<QPointF>)

class TestPixelColumnReducer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keepsWhatThePixelsShow_data()
    {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<int>("columns");
        const QList<QPointF> q = quarter();
        QTest::newRow("quarter at 460 px") << q << 460;
        QTest::newRow("quarter at 920 px") << q << 920;
        QTest::newRow("quarter at 1 px") << q << 1;
        // Here each point has a pixel column to itself, so equal runs mean that all 100 points
        // must be kept.
        QTest::newRow("fewer points than columns") << q.mid(0, 100) << 460;
        QList<QPointF> unsorted = q.mid(0, 600);
        // Puts a point of a far column among those of the first column and the other way round,
        // which splits the runs of both.
        std::swap(unsorted[10], unsorted[400]);
        QTest::newRow("out of order") << unsorted << 50;
        QTest::newRow("four points") << q.mid(0, 4) << 1;
        QTest::newRow("all at one time") << QList<QPointF>(50, QPointF(5, 40)) << 460;
    }
    void keepsWhatThePixelsShow()
    {
        QFETCH(QList<QPointF>, points);
        QFETCH(int, columns);
        double left = points.first().x(), right = left;
        for (const QPointF &p : points) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
        }
        const PixelColumnReducer reducer(left, right, columns);
        const QList<QPointF> kept = reducer.reduce(points);
        const QList<Run> before = runs(points, reducer);
        // Each run keeps its ends, its lowest and its highest point, so the
        // peaks and every crossing of a level stay in their pixel column,
        // and the segments between columns are the original ones.
        QCOMPARE(runs(kept, reducer), before);
        QVERIFY(isSubsequence(kept, points));
        QVERIFY(kept.size() <= 4 * before.size());
        // The bound by width is checked only where there is something to drop: four points at 1 px
        // may all stay, and with left equal to right there is no span to divide.
        if (points.size() > 4 * qsizetype(columns) && left < right)
            QVERIFY(kept.size() <= 4 * columns);
    }

    void theAreaCoversTheLine_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("460 px") << 460;
        QTest::newRow("920 px") << 920;
        QTest::newRow("5000 px, one point a column") << 5000;
    }
    void theAreaCoversTheLine()
    {
        QFETCH(int, columns);
        const QList<QPointF> points = quarter();
        const PixelColumnReducer reducer(points.first().x(), points.last().x(), columns);
        const QList<QPointF> edge = reducer.upperEnvelope(points);
        QVERIFY(edge.size() <= 2 * qsizetype(columns));
        // Never below the line, and as high as it in every column.
        qsizetype at = 0;
        for (const QPointF &p : points) {
            // Points and edge both go forward in x, so the segment under p is found without
            // starting over.
            while (at + 1 < edge.size() && edge[at + 1].x() < p.x())
                ++at;
            const QPointF a = edge[at];
            const QPointF b = edge[std::min(at + 1, edge.size() - 1)];
            // Interpolates along the segment; where both ends share one x there is no slope, and
            // dividing by the difference would be a division by zero. The 1e-9 below allows for
            // rounding.
            const double y = b.x() > a.x() ? a.y() + (b.y() - a.y()) * (p.x() - a.x()) / (b.x() - a.x())
                                           : std::max(a.y(), b.y());
            QVERIFY2(y >= p.y() - 1e-9, qPrintable(QStringLiteral("at x %1").arg(p.x())));
        }
        const QList<Run> line = runs(points, reducer);
        const QList<Run> area = runs(edge, reducer);
        QCOMPARE(area.size(), line.size());
        // Equal heights per column rule out an edge that covers the line merely by lying too high.
        for (qsizetype i = 0; i < line.size(); ++i)
            QCOMPARE(area[i].high, line[i].high);
        QCOMPARE(edge.first().x(), points.first().x());
        QCOMPARE(edge.last().x(), points.last().x());
    }

    void theSpikeStays()
    {
        const QList<QPointF> points = quarter();
        const QList<QPointF> kept = PixelColumnReducer(points.first().x(), points.last().x(), 460).reduce(points);
        // At 460 columns, four points each make at most 1840, under half of the 4320 samples.
        QVERIFY(kept.size() < points.size() / 2);
        QVERIFY(kept.contains(points[2000]));
        const auto highest = std::max_element(kept.begin(), kept.end(),
                                              [](QPointF a, QPointF b) { return a.y() < b.y(); });
        QCOMPARE(highest->y(), 97.0);
        QCOMPARE(kept.first(), points.first());
        QCOMPARE(kept.last(), points.last());
    }

    void columnsAtTheEdges()
    {
        const PixelColumnReducer reducer(0, 100, 10);
        QCOMPARE(reducer.column(-5), 0);
        QCOMPARE(reducer.column(0), 0);
        QCOMPARE(reducer.column(9.99), 0);
        QCOMPARE(reducer.column(10), 1);
        // The right end divides to 10, one past the last column, and must be held at 9.
        QCOMPARE(reducer.column(100), 9);
        QCOMPARE(reducer.column(1e300), 9);
        QCOMPARE(reducer.column(std::nan("")), 0);
        QCOMPARE(PixelColumnReducer(5, 5, 10).column(5), 0);
    }
};

// Only plain values are used here, so no application object is made.
QTEST_APPLESS_MAIN(TestPixelColumnReducer)
#include "tst_PixelColumnReducer.moc"
