// bench-libs: AppUI UsageEngine Qt6::Widgets Qt6::Charts
// One paint of the History pane's 90-day chart over a realistic history
// (90 days x 48 samples a day x 6 limits x 5 accounts, read back through
// the history store), against the baseline of a plain antialiased QPainter
// polyline through every sample of the same series on an image of the same
// size, in the same run. Also shows what the chart cost before it was
// thinned to its pixel columns (every sample handed to Qt Charts), and the
// time to build the chart (a range or limit change).
//   bench_history_chart [runs [picture folder]]     (default 30 runs)
#include "BenchHistory.h"

#include "AppUI/Panes/HistoryChart.h"
#include "UsageEngine/HistoryStore.h"

#include <QAbstractSeries>
#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr double end = 1767225600; // 2026-01-01T00:00:00Z

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median milliseconds of `work` over `runs` runs after one warm-up.
double timeIt(int runs, const std::function<void()> &work)
{
    work();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 30;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.jsonl"));
    const qint64 lines = BenchHistory::write(path, end, 90, 48, 5, 6);

    UsageEngine::HistoryStore store(path, 7776000);
    QFuture<QList<UsageEngine::UsageSample>> future =
        store.samples(UsageCore::AccountID(QString::fromLatin1(BenchHistory::accounts().first())),
                      UsageCore::MetricID(QStringLiteral("claude.session")), end - 7776000);
    future.waitForFinished();
    const QList<UsageEngine::UsageSample> samples = future.result();

    // The chart as the History pane shows it at the window's designed size.
    QWidget window;
    window.resize(520, 240);
    AppUI::HistoryChart chart(&window);
    chart.setGeometry(20, 20, 480, AppUI::HistoryChart::height);
    window.show();
    QApplication::processEvents();
    // 90 days ending at the newest sample.
    const AppUI::HistoryChart::Span span{AppUI::HistoryRange::quarter, end, UsageCore::ClockStyle::system};
    chart.display(samples, UsageEngine::AlertSettings(), span);
    QApplication::processEvents();
    QChartView *view = chart.chartView();
    const QSize size = view->size();
    const qreal ratio = view->devicePixelRatioF();

    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    auto paintView = [&](QWidget *widget) {
        image.fill(Qt::white);
        QPainter painter(&image);
        widget->render(&painter);
    };
    const double chartMs = timeIt(runs, [&] { paintView(view); });

    // Building the chart anew: what a range or limit change costs.
    const double buildMs = timeIt(std::max(3, runs / 3), [&] {
        QList<UsageEngine::UsageSample> copy = samples;
        copy.detach();
        chart.display(copy, UsageEngine::AlertSettings(), span);
    });

    // Baseline: every sample as one antialiased polyline (a one-pixel pen).
    double first = samples.first().date, last = first;
    for (const auto &s : samples) {
        first = std::min(first, double(s.date));
        last = std::max(last, double(s.date));
    }
    QPolygonF polyline;
    polyline.reserve(samples.size());
    for (const auto &s : samples)
        polyline.append(QPointF((s.date - first) / (last - first) * size.width(),
                                size.height() - double(s.usedPercent) / 100.0 * size.height()));
    const double polylineMs = timeIt(runs, [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0x3B, 0x82, 0xF6));
        painter.drawPolyline(polyline);
    });

    // For reference: every sample handed to Qt Charts, as before thinning.
    QChartView full;
    full.setRenderHint(QPainter::Antialiasing);
    full.resize(size);
    {
        auto *qchart = new QChart;
        qchart->legend()->hide();
        qchart->setAnimationOptions(QChart::NoAnimation);
        QList<QPointF> points;
        for (const auto &s : samples)
            points.append(QPointF(s.date * 1000.0, double(s.usedPercent)));
        auto *line = new QLineSeries;
        line->replace(points);
        auto *upper = new QLineSeries;
        upper->replace(points);
        auto *area = new QAreaSeries(upper);
        upper->setParent(area);
        QLinearGradient fill(QPointF(0, 0), QPointF(0, 1));
        fill.setCoordinateMode(QGradient::ObjectBoundingMode);
        fill.setColorAt(0, QColor(59, 130, 246, 90));
        fill.setColorAt(1, QColor(59, 130, 246, 12));
        area->setBrush(fill);
        area->setPen(Qt::NoPen);
        QPen pen(QColor(0x3B, 0x82, 0xF6));
        pen.setWidthF(1.5);
        line->setPen(pen);
        qchart->addSeries(area);
        qchart->addSeries(line);
        qchart->createDefaultAxes();
        full.setChart(qchart);
    }
    full.show();
    QApplication::processEvents();
    const double fullMs = timeIt(std::max(3, runs / 5), [&] { paintView(&full); });

    // A second argument names a folder for pictures of both charts.
    if (argc > 2) {
        paintView(view);
        image.save(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/history-chart-thinned.png"));
        paintView(&full);
        image.save(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/history-chart-every-sample.png"));
    }

    std::printf("history_chart: %lld history lines; the 90-day series has %lld samples, drawn as %d points "
                "(%dx%d px at ratio %.0f)\n",
                static_cast<long long>(lines), static_cast<long long>(samples.size()), chart.pointCount(),
                size.width(), size.height(), ratio);
    std::printf("history_chart: baseline QPainter polyline of every sample: %.2f ms\n", polylineMs);
    std::printf("history_chart: chart paint %.2f ms (ratio %.1fx; targets <= 30 ms and <= 10x)\n", chartMs,
                chartMs / polylineMs);
    std::printf("history_chart: chart build (range or limit change) %.2f ms\n", buildMs);
    std::printf("history_chart: for reference, every sample in Qt Charts: paint %.2f ms (%.1fx)\n", fullMs,
                fullMs / polylineMs);
    return chartMs <= 30 && chartMs <= 10 * polylineMs ? 0 : 1;
}
