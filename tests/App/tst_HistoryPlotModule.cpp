// test-env: x11
// The History chart's drawing comes from a module loaded when the first
// chart is shown, not before; a missing or broken module is reported and
// gives no plot.
#include "AppUI/Panes/HistoryChart.h"
#include "AppUI/Panes/HistoryPlot.h"
#include "AppUI/Panes/HistoryPlotLoader.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks when the chart's drawing module enters the process, and how chart and loader behave
// without a usable one. Whether a library is loaded is read from the process's memory map. The
// first test therefore depends on its place: Qt Test runs the slots in the order of declaration,
// and a module loaded by an earlier one would already be mapped.
UsageEngine::UsageSample sample(double date, double percent)
{
    UsageEngine::UsageSample sample;
    sample.date = date;
    sample.usedPercent = percent;
    return sample;
}

// Looks for the name anywhere in the map, so "libQt6Charts.so" also finds "libQt6Charts.so.6". A
// map that cannot be read counts as not mapped.
bool mapped(const QString &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && QString::fromUtf8(maps.readAll()).contains(name);
}

} // namespace

class HistoryPlotModuleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theFirstChartShownLoadsTheModule()
    {
        // Fails if the test program itself were linked against Qt Charts, which would make the
        // later checks meaningless.
        QVERIFY(!mapped(QStringLiteral("libQt6Charts.so")));
        QWidget window;
        auto *chart = new AppUI::HistoryChart(&window);
        window.resize(520, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Creating the chart and exposing its window loads nothing yet; the call of display()
        // below does.
        QVERIFY(!mapped(QStringLiteral("libQt6Charts.so")));
        QVERIFY(!mapped(AppUI::HistoryPlotLoader::fileName()));

        const double now = 1.8e9;
        // Samples from an hour and a minute before `now` both lie within the day shown, hence two
        // points.
        chart->display({sample(now - 3600, 20), sample(now - 60, 40)}, {},
                       AppUI::HistoryChart::Span{AppUI::HistoryRange::day, now, UsageCore::ClockStyle::twentyFourHour});
        QVERIFY(chart->chartView());
        QVERIFY(chart->chart());
        QVERIFY(chart->isVisible());
        QCOMPARE(chart->pointCount(), 2);
        QVERIFY(mapped(QStringLiteral("libQt6Charts.so")));
        QVERIFY(mapped(AppUI::HistoryPlotLoader::fileName()));
    }

    void theModuleIsFoundNextToThePrograms()
    {
        QVERIFY(AppUI::HistoryPlotLoader::load(AppUI::HistoryPlotLoader::searchDirs()));
    }

    void aMissingModuleIsReported()
    {
        QTemporaryDir empty;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("History chart module libtallybird-history-plot\\.so not "
                                                               "usable \\(searched .*\\): the History pane shows no chart")));
        QVERIFY(!AppUI::HistoryPlotLoader::load({empty.path()}));
    }

    // Without a plot the chart stays hidden, whatever it is given.
    void withoutAPlotTheChartIsHidden()
    {
        QWidget window;
        // The factory takes the place of the module loader and returns no plot, as when loading
        // fails.
        auto *chart = new AppUI::HistoryChart(&window, [](QWidget *) -> AppUI::HistoryPlot * { return nullptr; });
        window.resize(520, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const double now = 1.8e9;
        chart->display({sample(now - 3600, 20), sample(now - 60, 40)}, {},
                       AppUI::HistoryChart::Span{AppUI::HistoryRange::day, now, UsageCore::ClockStyle::twentyFourHour});
        QVERIFY(!chart->isVisible());
        QCOMPARE(chart->chartView(), nullptr);
        QCOMPARE(chart->chart(), nullptr);
        // An empty display with another range and then a resize must also cope with the missing
        // plot.
        chart->display({}, {}, AppUI::HistoryChart::Span{AppUI::HistoryRange::week, now, UsageCore::ClockStyle::system});
        chart->resize(300, 200);
        QVERIFY(!chart->isVisible());
    }

    void aBrokenModuleIsReportedWithItsFault()
    {
        QTemporaryDir dir;
        QFile broken(dir.filePath(AppUI::HistoryPlotLoader::fileName()));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a library");
        // Closing flushes the text to disk, so the loader finds a file of the right name with
        // unusable content.
        broken.close();
        // The path is escaped because its dots would otherwise match any character.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not usable .*; .*") +
                                                              QRegularExpression::escape(broken.fileName())));
        QVERIFY(!AppUI::HistoryPlotLoader::load({dir.path()}));
    }
};

QTEST_MAIN(HistoryPlotModuleTest)
#include "tst_HistoryPlotModule.moc"
