// test-timeout: 90
#include "PanesTestFixture.h"
#include "TextContrast.h"

#include "AppUI/Panes/HistoryChart.h"
#include "AppUI/Panes/HistoryLimitPicker.h"
#include "AppUI/Panes/HistoryPane.h"
#include "AppUI/Panes/HistoryRange.h"
#include "AppUI/Panes/HistoryWindowsSection.h"
#include "AppUI/Settings/HistoryExportPanel.h"
#include "UsageCore/Json.h"
#include "UsageEngine/HistoryStore.h"
#include "Platform/Gui/DesktopAppearance.h"

#include <QDir>
#include <QStandardPaths>
#include <QAbstractSeries>
#include <QAction>
#include <QApplication>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace PanesTest;
using AppUI::HistoryPane;
using AppUI::HistoryRange;
using UsageCore::ProviderID;

namespace {

// Drives a real HistoryPane over a temporary history file and checks what it lists, charts, labels
// and exports. A pane test builds a Harness, which writes samples to disk, opens a HistoryStore on
// them and hands it to the fixture's model. Showing the pane starts the loading, and the signals
// seriesLoaded and samplesLoaded tell when results are in, so a test sets its spy before the click
// that starts a load. Sample dates are offsets from now, 2025-03-03 11:06:40 UTC, and the expected
// tick labels and export texts depend on that moment. A few tests call the static text and range
// functions without a pane.
constexpr double now = 1741000000;

// What the export of the two samples of exportThroughTheSavePanel() writes.
const char *const limitCsv = "date,account,metric,metric_id,used_percent,resets_at\n"
                             "2025-03-03T10:16:40Z,alice@x,Claude 5-hour,claude.session,20,2025-03-03T12:06:40Z\n";
// A sample without a reset time keeps its column: the row of bob@x ends in a bare comma. Whole
// percentages are written without decimals (20), others with them (5.5).
const char *const allCsv = "date,account,metric,metric_id,used_percent,resets_at\n"
                           "2025-03-03T10:16:40Z,alice@x,Claude 5-hour,claude.session,20,2025-03-03T12:06:40Z\n"
                           "2025-03-03T10:58:20Z,bob@x,Codex 5-hour,codex.session,5.5,\n";
// Compared byte for byte with the saved file, so the sorted keys, the space before each colon and
// the missing newline at the end are all part of the expectation.
const char *const limitJson = R"([
  {
    "account" : "alice@x",
    "date" : "2025-03-03T10:16:40Z",
    "metric" : "Claude 5-hour",
    "metricID" : "claude.session",
    "resetsAt" : "2025-03-03T12:06:40Z",
    "usedPercent" : 20
  }
])";
// Unlike the CSV, the JSON leaves the resetsAt key out altogether when a sample has no reset time.
const char *const allJson = R"([
  {
    "account" : "alice@x",
    "date" : "2025-03-03T10:16:40Z",
    "metric" : "Claude 5-hour",
    "metricID" : "claude.session",
    "resetsAt" : "2025-03-03T12:06:40Z",
    "usedPercent" : 20
  },
  {
    "account" : "bob@x",
    "date" : "2025-03-03T10:58:20Z",
    "metric" : "Codex 5-hour",
    "metricID" : "codex.session",
    "usedPercent" : 5.5
  }
])";

// Dates and reset times are seconds since 1970, as now is. Leaving out resetsAt gives a sample
// with no known reset, which the exports and the window labels treat differently from one that has
// it.
UsageEngine::UsageSample sample(const QString &account, const QString &metric, double date, double percent,
                                std::optional<double> resetsAt = std::nullopt)
{
    UsageEngine::UsageSample s;
    s.account = UsageCore::AccountID(account);
    s.metric = UsageCore::MetricID(metric);
    s.date = date;
    s.usedPercent = percent;
    s.resetsAt = resetsAt;
    return s;
}

// Owns everything a pane test needs. The model inside the fixture holds only a raw pointer to the
// store owned here, so the order of building and tearing down matters: store before pane on the
// way up, pane before store on the way down.
struct Harness {
    QTemporaryDir dir;
    Fixture fixture;
    std::unique_ptr<UsageEngine::HistoryStore> history;
    std::unique_ptr<HistoryPane> pane;

    // Signs in two accounts, "a" for Claude and "b" for Codex; samples of another account id
    // belong to nobody. With withHistory false the samples are ignored and no store is made. A
    // panel passed in goes to the fixture, which is how the export tests get the real file dialog.
    explicit Harness(const QList<UsageEngine::UsageSample> &samples, bool withHistory = true,
                     std::shared_ptr<AppUI::HistoryExportPanel> panel = {})
        : fixture({account("a", ProviderID::claude, "alice@x"), account("b", ProviderID::codex, "bob@x")}, {},
                  std::move(panel))
    {
        if (withHistory) {
            const QString path = dir.filePath(QStringLiteral("history.jsonl"));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                // One compact JSON object on each line, in the order given, so a test can also
                // write samples out of date order.
                for (const auto &s : samples)
                    file.write(UsageCore::Json::compact(s.toJson()) + "\n");
            }
            // Closing flushes the buffered lines to disk; the store opened next reads the same
            // path and could otherwise miss them.
            file.close();
            history = std::make_unique<UsageEngine::HistoryStore>(path, 1e12);
            fixture.model->history = history.get();
        }
        // Built last, so the pane finds the history already set in the model. The fixed size below
        // keeps layouts and pictures comparable between tests; some tests resize before showing.
        pane = std::make_unique<HistoryPane>(fixture.model.get());
        pane->resize(600, 900);
    }
    // The pane goes first because it works on the model and its history. The model's pointer is
    // then cleared before the store is freed: the fixture is destroyed only after this body and
    // would hold a dangling pointer until then.
    ~Harness()
    {
        pane.reset();
        fixture.model->history = nullptr;
        history.reset();
    }

    // Shows the pane for the first time and returns once the series are listed and their first
    // samples have had time to arrive. A failed check in here ends only this helper, not the
    // calling test, which then goes on to its own checks.
    void showAndLoad()
    {
        // The spy has to exist before show(), or a signal sent during show() would go uncounted.
        QSignalSpy series(pane.get(), &HistoryPane::seriesLoaded);
        pane->show();
        // wait() sees only signals that come after it starts, so the count is asked as well, for
        // the case that the series were already listed inside show().
        QVERIFY(series.wait(5000) || series.count() > 0);
        settle();
    }
    // Left and opened again: hidden, shown, and back once the series are
    // listed anew.
    void showAgain()
    {
        // A fresh spy counts from zero, so the wait below is for this showing's listing and not
        // for an earlier one.
        QSignalSpy series(pane.get(), &HistoryPane::seriesLoaded);
        pane->hide();
        pane->show();
        QTRY_COMPARE(series.count(), 1);
    }
    // Gives a pending sample load up to 300 ms, then runs the events still queued. The result of
    // the wait is ignored on purpose: where no load is due, or it has already finished, this is
    // just a pause. Tests that need the samples follow it with a QTRY_COMPARE on their number.
    void settle()
    {
        QSignalSpy samples(pane.get(), &HistoryPane::samplesLoaded);
        samples.wait(300);
        QCoreApplication::processEvents();
    }
    AppUI::HistoryChart *chart() const { return child<AppUI::HistoryChart>(pane.get(), "historyChart"); }
};

// The chart's "Used" line (the area's own upper line is not a chart series).
QLineSeries *usedLine(const AppUI::HistoryChart *chart)
{
    for (QAbstractSeries *series : chart->chart()->series()) {
        auto *line = qobject_cast<QLineSeries *>(series);
        // The solid pen is what tells the usage line from the threshold lines, which are line
        // series too but drawn with a custom dash. A change of either pen style in the chart
        // breaks this lookup.
        if (line && line->pen().style() == Qt::SolidLine)
            return line;
    }
    return nullptr;
}

// Returns the first area series, or null when the chart has none. Its upper line is reached
// through the area, since it is not in the chart's own list of series.
QAreaSeries *usedArea(const AppUI::HistoryChart *chart)
{
    for (QAbstractSeries *series : chart->chart()->series()) {
        if (auto *area = qobject_cast<QAreaSeries *>(series))
            return area;
    }
    return nullptr;
}

// Gives three series the pane should list and two samples that test its filters: one is 20 days
// old, outside the week but inside 90 days, and one belongs to the account "gone", which is not
// signed in. The old sample comes after newer ones, so the file is not in date order.
QList<UsageEngine::UsageSample> standardSamples()
{
    return {sample("a", "claude.session", now - 3000, 20), sample("a", "claude.session", now - 2000, 40),
            sample("a", "claude.weekly", now - 1000, 10), sample("b", "codex.session", now - 500, 5),
            sample("a", "claude.session", now - 20 * 86400, 70), sample("gone", "claude.session", now - 100, 1)};
}

// The chart's axis labels as drawn, by text, in the view's coordinates.
QHash<QString, QRectF> drawnLabels(const AppUI::HistoryChart *chart)
{
    // Keyed by text, so two items with the same text leave one entry, the one met last.
    QHash<QString, QRectF> labels;
    QChartView *view = chart->chartView();
    for (QGraphicsItem *item : view->scene()->items()) {
        // A QGraphicsItem is not a QObject, so qobject_cast cannot be used here; dynamic_cast
        // gives null for the scene's other items.
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        // The text items hold no-break spaces as plain ones.
        if (text && text->isVisible())
            labels.insert(text->toPlainText().replace(QChar(0x00A0), u' '),
                          view->mapFromScene(text->sceneBoundingRect()).boundingRect());
    }
    return labels;
}

// Reads the labels the axis has worked out, in order and with their special spaces intact. Whether
// they are really painted, and where, is what drawnLabels() tells.
QStringList tickLabels(const AppUI::HistoryChart *chart)
{
    QStringList labels;
    for (const AppUI::HistoryTimeAxis::Tick &tick : chart->timeAxis().ticks)
        labels.append(tick.label);
    return labels;
}

// The save panel the export opened, once it is on screen.
QFileDialog *shownSavePanel()
{
    // A dialog that exists but is not yet visible is passed over, so the result stays null until
    // the panel can take input. That makes the function fit for polling with QTRY_VERIFY, both for
    // opening and for closing.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// A file that cannot be opened reads as empty, so a comparison with the expected text fails
// instead of the test stopping here.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot with the suffix _data is not a test:
// it fills the table of rows for the slot of the same name, which then runs once for each row and
// fetches the columns by name.
class TestHistoryPane : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Covers a model with no store at all. The status reads "Loading…" before the pane is first
    // shown and changes to the empty text once the listing reports back, with the export button
    // disabled. The checks use isHidden(), which asks about the widget's own state and not about
    // its parents'.
    void withoutHistoryTheEmptyState()
    {
        Harness h({}, false);
        auto *status = child<QLabel>(h.pane.get(), "historyStatusLabel");
        QCOMPARE(status->text(), QStringLiteral("Loading…"));
        h.showAndLoad();
        QCOMPARE(status->text(), QStringLiteral("No history yet. It builds up as usage refreshes."));
        QVERIFY(!status->isHidden());
        QVERIFY(child(h.pane.get(), "historyShowing")->isHidden());
        QVERIFY(child(h.pane.get(), "historyWindowsSection")->isHidden());
        QVERIFY(!child<QToolButton>(h.pane.get(), "exportButton")->isEnabled());
        WidgetLook::saveGrab(h.pane.get(), QStringLiteral("history-empty"));
    }

    // Pins the defaults of a first showing: the series grouped by account, the first one selected,
    // and a range of one week. The sample of the account "gone" must not add a fourth entry.
    void firstShowSelectsTheFirstSeriesAndAWeek()
    {
        Harness h(standardSamples());
        h.showAndLoad();
        QCOMPARE(h.pane->series(),
                 (QList<UsageCore::MetricRef>{ref("a", "claude.session"), ref("a", "claude.weekly"),
                                              ref("b", "codex.session")}));
        QCOMPARE(h.pane->selection(), std::optional(ref("a", "claude.session")));
        QCOMPARE(h.pane->range(), HistoryRange::week);
        QTRY_COMPARE(h.pane->samples().size(), 2); // the 20-day-old one is outside the week
        auto *picker = child<QComboBox>(h.pane.get(), "historyLimitPicker");
        QCOMPARE(picker->count(), 3);
        QCOMPARE(picker->currentIndex(), 0);
        QCOMPARE(picker->itemText(0), h.fixture.model->seriesName(ref("a", "claude.session")));
        QVERIFY(child<QToolButton>(h.pane.get(), "historyRange_week")->isChecked());
        QVERIFY(!h.chart()->chartView()->isHidden());
        QVERIFY(child<QToolButton>(h.pane.get(), "exportButton")->isEnabled());
        WidgetLook::saveGrab(h.pane.get(), QStringLiteral("history-week"));
    }

    // The quarter reaches back 7,776,000 seconds and the old sample lies 1,728,000 back, so the
    // selected series grows from two samples to three.
    void aLongerRangeAsksForOlderSamples()
    {
        Harness h(standardSamples());
        h.showAndLoad();
        QTRY_COMPARE(h.pane->samples().size(), 2);
        // Set up after the first load is done, so its count covers only the loads this test
        // causes: one for the range, one for the limit.
        QSignalSpy loaded(h.pane.get(), &HistoryPane::samplesLoaded);
        click(child<QToolButton>(h.pane.get(), "historyRange_quarter"));
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(h.pane->range(), HistoryRange::quarter);
        QCOMPARE(h.pane->samples().size(), 3);
        // Another series keeps the span.
        auto *picker = child<QComboBox>(h.pane.get(), "historyLimitPicker");
        // Stands in for the user picking the third entry. Sending the signal does not move the
        // box's own current index, so the checks ask the pane for its selection.
        Q_EMIT picker->activated(2);
        QTRY_COMPARE(loaded.count(), 2);
        QCOMPARE(h.pane->selection(), std::optional(ref("b", "codex.session")));
        QCOMPARE(h.pane->range(), HistoryRange::quarter);
        QCOMPARE(h.pane->samples().size(), 1);
    }

    // Signing an account out does not disturb an open pane; the list is put right at the next
    // showing. Only then is the selected series missing, and the selection falls back to the first
    // one.
    void theSelectionMovesWhenItsSeriesLeaves()
    {
        Harness h(standardSamples());
        h.showAndLoad();
        auto *picker = child<QComboBox>(h.pane.get(), "historyLimitPicker");
        Q_EMIT picker->activated(2);
        h.settle();
        QCOMPARE(h.pane->selection(), std::optional(ref("b", "codex.session")));
        // Signed out while shown: the entry stays, named "Removed account".
        h.fixture.store->setAccounts({account("a", ProviderID::claude, "alice@x")});
        // Read straight after setAccounts() with no wait, so the entry has to be renamed at once,
        // while keeping its place in the list.
        QVERIFY(picker->itemText(2).startsWith(QStringLiteral("Removed account")));
        // Shown again: the selection moves to the first series.
        h.showAgain();
        QCOMPARE(h.pane->selection(), std::optional(ref("a", "claude.session")));
    }

    // The counterpart of the test before: listing the series anew must not throw the choice back
    // to the first entry as long as the chosen one is still there.
    void theSelectionStaysWhileListed()
    {
        Harness h(standardSamples());
        h.showAndLoad();
        Q_EMIT child<QComboBox>(h.pane.get(), "historyLimitPicker")->activated(1);
        h.settle();
        h.showAgain();
        QCOMPARE(h.pane->selection(), std::optional(ref("a", "claude.weekly")));
    }

    // Guards against needless rebuilding. The number of builds so far is taken as the base, since
    // how many the first showing needs is not the point; after that, each change of range or limit
    // may add exactly one.
    void aNewRangeOrLimitBuildsOnlyTheNewChart()
    {
        Harness h(standardSamples());
        h.showAndLoad();
        QTRY_COMPARE(h.pane->samples().size(), 2);
        const int built = h.chart()->buildCount();
        QCOMPARE(usedLine(h.chart())->count(), 2);
        QSignalSpy loaded(h.pane.get(), &HistoryPane::samplesLoaded);
        // The old chart is not built again before the new samples come.
        click(child<QToolButton>(h.pane.get(), "historyRange_quarter"));
        QTRY_COMPARE(loaded.count(), 1);
        // An exact count: a build on the click, with the old samples, and another on their
        // replacement would make this built + 2.
        QCOMPARE(h.chart()->buildCount(), built + 1);
        QCOMPARE(usedLine(h.chart())->count(), 3);
        Q_EMIT child<QComboBox>(h.pane.get(), "historyLimitPicker")->activated(1);
        QTRY_COMPARE(loaded.count(), 2);
        QCOMPARE(h.chart()->buildCount(), built + 2);
        QCOMPARE(usedLine(h.chart())->count(), 1);
        // A settings change that leaves the thresholds alone draws nothing anew.
        h.fixture.model->updateAlerts([](UsageEngine::AlertSettings &a) { a.notifiesReauth = !a.notifiesReauth; });
        QCOMPARE(h.chart()->buildCount(), built + 2);
    }

    // Holds on to the chart and to its area's upper line through QPointers, which turn null when
    // the object is destroyed. The upper line is watched separately because it is not among the
    // chart's series and could outlive the chart unnoticed.
    void eachChartFreesTheOneBefore()
    {
        Harness h(standardSamples());
        h.showAndLoad();
        QTRY_COMPARE(h.pane->samples().size(), 2);
        QAreaSeries *area = usedArea(h.chart());
        QVERIFY(area);
        const QPointer<QLineSeries> upper = area->upperSeries();
        const QPointer<QChart> chart = h.chart()->chart();
        QSignalSpy loaded(h.pane.get(), &HistoryPane::samplesLoaded);
        click(child<QToolButton>(h.pane.get(), "historyRange_quarter"));
        QTRY_COMPARE(loaded.count(), 1);
        // No further wait follows, so both objects have to be gone by the time the new samples are
        // reported and the QTRY_COMPARE above returns.
        QVERIFY(chart.isNull());
        QVERIFY(upper.isNull());
    }

    // Checks that thinning cuts the number of points without losing what matters: a peak one
    // sample long, and the crossings of a threshold.
    void aLongSeriesIsThinnedToThePlotsPixels()
    {
        // 90 days of half-hourly samples with one short peak and a stretch
        // going back and forth across the 80% threshold.
        QList<UsageEngine::UsageSample> samples;
        const int count = 90 * 48;
        for (int i = 0; i < count; ++i) {
            // A weekly sawtooth from 0 to 67 (335 × 0.2), which by itself stays below the 80%
            // threshold. Just the peak at 2000 and the stretch from 3000 on rise above it, so the
            // checks further down are about those two.
            double percent = (i % (7 * 48)) * 0.2;
            if (i == 2000)
                percent = 97;
            if (i >= 3000 && i < 3040)
                percent = i % 2 ? 85 : 75;
            // The extra 60 seconds keep the oldest sample inside the range: for i = 0 the date is
            // 4320 × 1800 = 7,776,000 seconds back, exactly 90 days, less one minute. Without them
            // it would sit on the very edge, and the count of 4320 below would hang on how the
            // edge is treated.
            samples.append(sample("a", "claude.session", now - (count - i) * 1800.0 + 60, percent));
        }
        Harness h(samples);
        h.pane->resize(560, 900);
        h.showAndLoad();
        QSignalSpy loaded(h.pane.get(), &HistoryPane::samplesLoaded);
        click(child<QToolButton>(h.pane.get(), "historyRange_quarter"));
        QTRY_COMPARE(loaded.count(), 1);
        // The pane keeps every sample; thinning concerns only what the chart draws.
        QCOMPARE(h.pane->samples().size(), count);
        QLineSeries *line = usedLine(h.chart());
        QVERIFY(line);
        const int width = h.chart()->chartView()->width();
        // Allows four points for each pixel column, with 128 columns to spare. In a view 560 wide
        // that would be 2752 points, more than half of the 4320 samples, so the next check sets
        // the tighter limit of 2160 there.
        QVERIFY2(line->count() <= 4 * (width + 128), qPrintable(QString::number(line->count())));
        QVERIFY(line->count() < count / 2);
        QCOMPARE(h.chart()->pointCount(), line->count());
        // The area's top edge holds each column's highest point.
        const QList<QPointF> edge = usedArea(h.chart())->upperSeries()->points();
        QVERIFY(edge.size() <= 2 * (width + 128));
        // Finds the highest point of the edge; the single sample of 97 has to survive as it is,
        // not averaged with its neighbours.
        const auto top = std::max_element(edge.begin(), edge.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
        QCOMPARE(top->y(), 97.0);
        double highest = 0;
        int crossings = 0;
        const QList<QPointF> points = line->points();
        for (qsizetype i = 0; i < points.size(); ++i) {
            highest = std::max(highest, points[i].y());
            // Counts a crossing wherever two neighbouring points lie on different sides of 80. The
            // full samples cross 42 times, twice at the peak and 40 times in the stretch; the
            // thinned line need not keep them all, but must show at least one way up and one down.
            if (i > 0 && (points[i - 1].y() < 80) != (points[i].y() < 80))
                ++crossings;
        }
        QCOMPARE(highest, 97.0);
        QVERIFY(crossings >= 2);
        WidgetLook::saveGrab(h.pane.get(), QStringLiteral("history-quarter-thinned"));
    }

    // With a series selected the menu has two entries for it, a separator and two for everything.
    // Triggering an entry must ask the fixture's panel for the matching file type; that panel only
    // records the suffix, so no dialog opens.
    void exportMenu()
    {
        Harness h(standardSamples());
        h.showAndLoad();
        h.pane->buildExportMenu();
        auto *menu = child<QMenu>(h.pane.get(), "exportMenu");
        const auto actions = menu->actions();
        QCOMPARE(actions.size(), 5);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("This Limit as CSV…"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("This Limit as JSON…"));
        QVERIFY(actions.at(2)->isSeparator());
        QCOMPARE(actions.at(3)->text(), QStringLiteral("Everything as CSV…"));
        QCOMPARE(actions.at(4)->text(), QStringLiteral("Everything as JSON…"));
        actions.at(1)->trigger();
        // Polled, because the request may reach the panel some time after trigger() has returned.
        QTRY_COMPARE(h.fixture.exportPanel->suffixes, QStringList{QStringLiteral("json")});
        actions.at(3)->trigger();
        QTRY_COMPARE(h.fixture.exportPanel->suffixes.size(), 2);
        QCOMPARE(h.fixture.exportPanel->suffixes.last(), QStringLiteral("csv"));
    }

    // Every entry of the menu through the real save panel: the user types
    // where to save and presses Return; the file holds the export.
    void exportThroughTheSavePanel_data()
    {
        // The first column is the object name of the menu action, not its visible text; the file
        // name's ending must match the suffix that entry proposes.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("this limit as CSV") << "exportLimitCsv" << "limit.csv" << QByteArray(limitCsv);
        QTest::newRow("this limit as JSON") << "exportLimitJson" << "limit.json" << QByteArray(limitJson);
        QTest::newRow("everything as CSV") << "exportAllCsv" << "all.csv" << QByteArray(allCsv);
        QTest::newRow("everything as JSON") << "exportAllJson" << "all.json" << QByteArray(allJson);
    }
    void exportThroughTheSavePanel()
    {
        QFETCH(QString, entry);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, expected);
        // Both samples lie within the week, one in each account, so "this limit" and "everything"
        // give different files. One has a reset time and the other none, which covers both forms
        // of the export.
        Harness h({sample("a", "claude.session", now - 3000, 20, now + 3600),
                   sample("b", "codex.session", now - 500, 5.5)},
                  true, std::make_shared<AppUI::FileDialogExportPanel>());
        h.showAndLoad();
        QCOMPARE(h.pane->selection(), std::optional(ref("a", "claude.session")));
        h.pane->buildExportMenu();
        auto *action = child<QMenu>(h.pane.get(), "exportMenu")->findChild<QAction *>(entry);
        QVERIFY(action);
        action->trigger();

        // The test has to go on after trigger() while the panel is open, so the export must not
        // block until the user has answered.
        QTRY_VERIFY(shownSavePanel());
        QFileDialog *panel = shownSavePanel();
        // The part after the last dot: "limit.csv" gives "csv".
        QCOMPARE(panel->defaultSuffix(), fileName.section(u'.', -1));
        const QPointer<QFileDialog> panelGuard(panel);
        // The object name of the name field in Qt's own widget dialog. The test types into that
        // field, so it depends on that dialog being used and not a native one.
        auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // An absolute path into the harness's temporary folder, so the folder the panel happens to
        // show does not matter and the file goes away with the harness.
        const QString path = h.dir.filePath(fileName);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);

        QTRY_VERIFY(QFile::exists(path));
        QCOMPARE(readFile(path), expected);
        // The panel is gone once the export has read it.
        QTRY_VERIFY(panelGuard.isNull());
        // The fixture's recording panel was replaced for this run and must not have been asked as
        // well.
        QVERIFY(h.fixture.exportPanel->suffixes.isEmpty());
    }

    // The save panel opens in the documents folder, or in the home folder
    // when there is none, wherever the program was started from.
    void savePanelOpensInTheUsersFolder_data()
    {
        QTest::addColumn<bool>("documents");
        QTest::newRow("documents folder") << true;
        QTest::newRow("home folder") << false;
    }
    void savePanelOpensInTheUsersFolder()
    {
        QFETCH(bool, documents);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Comes before the row that removes the folder with all it contains: a documents location
        // outside the home folder ends the test here.
        QVERIFY(folder.startsWith(QDir::homePath()));
        if (documents)
            QVERIFY(QDir().mkpath(folder));
        else
            QDir(folder).removeRecursively();
        const QString working = QDir::currentPath();
        // Moves to the root folder, which is neither of the expected ones, so a panel that simply
        // opened in the working directory would be caught. The old directory is put back at the
        // end, since it belongs to the whole process.
        QVERIFY(QDir::setCurrent(QDir::rootPath()));
        Harness h({sample("a", "claude.session", now - 3000, 20)}, true, std::make_shared<AppUI::FileDialogExportPanel>());
        h.showAndLoad();
        h.pane->buildExportMenu();
        child<QMenu>(h.pane.get(), "exportMenu")->findChild<QAction *>(QStringLiteral("exportAllCsv"))->trigger();
        QTRY_VERIFY(shownSavePanel());
        QFileDialog *panel = shownSavePanel();
        const QString expected = documents ? folder : QDir::homePath();
        // Canonical paths make two spellings of one folder equal, for instance when the home
        // folder is reached through a symbolic link.
        QCOMPARE(QDir(panel->directory()).canonicalPath(), QDir(expected).canonicalPath());
        panel->reject();
        QDir::setCurrent(working);
        // Waits until the panel is off the screen, so that the next row's shownSavePanel() cannot
        // find this one.
        QTRY_VERIFY(!shownSavePanel());
    }

    // The pane is never shown here, so no series is listed and nothing is selected. The menu then
    // leaves out both entries for the current limit and the separator, and keeps the two for
    // everything.
    void exportMenuWithoutASelection()
    {
        Harness h({}, false);
        h.pane->buildExportMenu();
        const auto actions = child<QMenu>(h.pane.get(), "exportMenu")->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->objectName(), QStringLiteral("exportAllCsv"));
        QCOMPARE(actions.at(1)->objectName(), QStringLiteral("exportAllJson"));
    }

    // The fixture's alert settings give three thresholds, and each should be one dashed line from
    // edge to edge. Turning the alerts off has to remove them at once, without a new load.
    void thresholdLinesFollowTheAlerts()
    {
        Harness h({sample("a", "claude.session", now - 3000, 10), sample("a", "claude.session", now - 1000, 35)});
        h.showAndLoad();
        QTRY_COMPARE(h.pane->samples().size(), 2);
        QCOMPARE(h.chart()->thresholdLineCount(), 3);
        QChart *chart = h.chart()->chart();
        // The value axis has fixed ends of 0 and 100, though the samples reach only 35, so that
        // charts of different limits can be compared by eye.
        auto *y = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Vertical).value(0));
        QVERIFY(y);
        QCOMPARE(y->min(), 0.0);
        QCOMPARE(y->max(), 100.0);
        QCOMPARE(y->categoriesLabels(), (QStringList{"0%", "25%", "50%", "75%", "100%"}));
        int dashed = 0;
        for (QAbstractSeries *series : chart->series()) {
            // The dash style singles out the threshold lines; two points suffice for a straight
            // level line.
            if (auto *line = qobject_cast<QLineSeries *>(series); line && line->pen().style() == Qt::CustomDashLine) {
                ++dashed;
                QCOMPARE(line->count(), 2);
            }
        }
        QCOMPARE(dashed, 3);
        WidgetLook::saveGrab(h.pane.get(), QStringLiteral("history-chart"));

        h.fixture.model->updateAlerts([](UsageEngine::AlertSettings &a) { a.isEnabled = false; });
        // Asks the HistoryChart again instead of the chart pointer taken above, which may belong
        // to a chart since replaced.
        QCOMPARE(h.chart()->thresholdLineCount(), 0);
    }

    // The "Used" line stands out from the plot at 3:1 or better on light
    // and dark palettes, also where the palette's highlight is a dark blue
    // on a near-black window; while it does, it keeps the highlight itself.
    void theLineStandsOutOnEveryPalette_data()
    {
        // The second column says whether the line must have exactly the palette's highlight colour
        // or must differ from it.
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("keepsHighlight");
        QTest::newRow("light") << TextContrast::light() << true;
        QTest::newRow("dark") << TextContrast::dark() << true;
        QTest::newRow("high contrast") << TextContrast::highContrast() << true;
        QTest::newRow("desktop dark") << Platform::DesktopAppearance::darkPalette() << true;
        // The highlight #1D3F8F reaches only about 1.8:1 against #1B1B1B by the usual contrast
        // formula, well short of 3:1, so here the line has to take another colour.
        QTest::newRow("dark blue on near black")
            << TextContrast::scheme(QColor(0x1B, 0x1B, 0x1B), QColor(0xEE, 0xEE, 0xEE), QColor(0x12, 0x12, 0x12),
                                    QColor(0x2A, 0x2A, 0x2A), QColor(0x1D, 0x3F, 0x8F))
            << false;
    }
    void theLineStandsOutOnEveryPalette()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, keepsHighlight);
        const QPalette original = QApplication::palette();
        // The palette belongs to the whole application. The guard puts it back even when a failed
        // check returns early, and, being declared before the harness, does so after the pane is
        // gone.
        const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
        // Set before the harness is made, so the pane and its chart are built with this palette
        // and need not react to a change.
        QApplication::setPalette(palette);
        Harness h(standardSamples());
        h.showAndLoad();
        QTRY_VERIFY(h.chart()->chart() && usedLine(h.chart()));
        WidgetLook::settle();
        const QColor line = usedLine(h.chart())->pen().color();
        // What the line is drawn on, in a picture of the chart.
        const QImage picture = h.pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The picture is measured in device pixels and the widgets in logical ones; this factor
        // turns the view's rectangle into the picture's, also on a scaled display.
        const qreal scale = picture.width() / qreal(h.pane->width());
        QWidget *view = h.chart()->chartView();
        const QColor plot = TextContrast::backgroundIn(
            picture, QRect(view->mapTo(h.pane.get(), QPoint(0, 0)) * scale, view->size() * scale));
        // Contrast is measured against the colour found in the picture, and this makes sure it is
        // the one expected: the chart lets the window colour show and paints no background of its
        // own over it.
        QCOMPARE(plot, palette.color(QPalette::Window));
        const qreal ratio = TextContrast::ratio(line, plot);
        QVERIFY2(ratio >= 3.0,
                 qPrintable(QStringLiteral("%1 on %2: %3:1").arg(line.name(), plot.name()).arg(ratio, 0, 'f', 2)));
        // Works in both directions: a line that gives up a highlight with enough contrast fails
        // just like one that keeps a weak highlight.
        QCOMPARE(line == palette.color(QPalette::Highlight), keepsHighlight);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        picture.save(TestEnvironment::outputFolder() + QStringLiteral("/history-chart-line-%1.png").arg(tag));
    }

    // A new account's one sample in "7 Days": the axis still spans the
    // seven days up to now, marked at each midnight, and the sample shows as
    // a dot where it belongs.
    void oneSampleShowsTheWholeWeek()
    {
        Harness h({sample("a", "claude.session", now - 3000, 40)});
        h.pane->resize(480, 900);
        h.showAndLoad();
        QTRY_COMPARE(h.pane->samples().size(), 1);
        WidgetLook::settle();
        const AppUI::HistoryTimeAxis &axis = h.chart()->timeAxis();
        // The range decides the ends of the axis, not the data; with a single sample, an axis
        // fitted to the data would have no width at all.
        QCOMPARE(axis.start, now - 7 * 86400);
        QCOMPARE(axis.end, now);
        // 2025-03-03 11:06:40 UTC: midnights of 24 February to 3 March.
        QCOMPARE(tickLabels(h.chart()),
                 (QStringList{"Feb 25", "Feb 26", "Feb 27", "Feb 28", "Mar 1", "Mar 2", "Mar 3"}));
        QChart *chart = h.chart()->chart();
        auto *x = qobject_cast<QCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(x);
        // The chart's x values are milliseconds, while samples and the time axis count in seconds,
        // hence the factor of 1000 here and below.
        QCOMPARE(x->min(), (now - 7 * 86400) * 1000.0);
        QCOMPARE(x->max(), now * 1000.0);
        QCOMPARE(x->categoriesLabels(), tickLabels(h.chart()));
        // A label stands at the end of its category, so each category after the first runs from
        // one midnight to the next, exactly 86,400,000 ms. The first one, "Feb 25", does not begin
        // at a midnight and must have another length; the comparison expects false for it.
        for (const QString &label : x->categoriesLabels())
            QCOMPARE(x->endValue(label) - x->startValue(label) == 86400 * 1000.0, label != "Feb 25");

        QLineSeries *line = usedLine(h.chart());
        QCOMPARE(line->count(), 1);
        // A line through one point draws nothing, so the point itself has to be made visible.
        QVERIFY(line->pointsVisible());
        // The dot is drawn in the accent colour at the sample's place.
        const QImage image = h.chart()->chartView()->grab().toImage();
        // Goes from the sample's time and value to the place in the chart, on to the scene and
        // then to the view, where the grabbed image is read.
        const QPointF at = h.chart()->chartView()->mapFromScene(
            chart->mapToScene(chart->mapToPosition(QPointF((now - 3000) * 1000.0, 40), line)));
        const QColor accent = h.pane->palette().color(QPalette::Highlight);
        bool dot = false;
        // Looks at the 5 × 5 pixels around the computed place, since rounding may shift the dot a
        // little. The colour need only be near the accent, with a summed difference below 60 over
        // the three channels, because smoothed edges blend with the background.
        for (int dx = -2; dx <= 2 && !dot; ++dx) {
            for (int dy = -2; dy <= 2 && !dot; ++dy) {
                const QColor c = image.pixelColor(int(at.x()) + dx, int(at.y()) + dy);
                dot = std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green())
                          + std::abs(c.blue() - accent.blue()) < 60;
            }
        }
        QVERIFY2(dot, qPrintable(QStringLiteral("no dot at %1,%2").arg(at.x()).arg(at.y())));
        WidgetLook::saveGrab(h.chart(), QStringLiteral("history-chart-one-sample"));
    }

    // "24 Hours": marks at every fourth whole hour, in the application's
    // clock style, midnight named by its day; every label fully inside the
    // chart, the top "100%" too.
    void dayMarksFollowTheClockStyle()
    {
        // The three samples lie within the last 86,400 seconds, the oldest 80,000 back, so they
        // all remain when the range is cut to a day.
        Harness h({sample("a", "claude.session", now - 80000, 10), sample("a", "claude.session", now - 40000, 55),
                   sample("a", "claude.session", now - 600, 35)});
        // A narrow pane, where the labels have the least room and would be the first to be cut off
        // at the edges.
        h.pane->resize(480, 900);
        h.showAndLoad();
        QSignalSpy loaded(h.pane.get(), &HistoryPane::samplesLoaded);
        click(child<QToolButton>(h.pane.get(), "historyRange_day"));
        QTRY_COMPARE(loaded.count(), 1);
        WidgetLook::settle();
        // Now is 11:06:40 UTC on 3 March 2025; noon of the day before is too
        // close to the left end for its label.
        QCOMPARE(tickLabels(h.chart()), (QStringList{"4\u202FPM", "8\u202FPM", "Mar 3", "4\u202FAM", "8\u202FAM"}));
        const QList<AppUI::HistoryTimeAxis::Tick> &ticks = h.chart()->timeAxis().ticks;
        // Checks the gaps between neighbours. The noon mark that was left out stood at the left
        // end, so the ones that remain are still evenly four hours apart.
        for (qsizetype i = 1; i < ticks.size(); ++i)
            QCOMPARE(ticks[i].at - ticks[i - 1].at, 4 * 3600.0);

        const QHash<QString, QRectF> drawn = drawnLabels(h.chart());
        // Half a pixel of tolerance on each side, for rounding when scene coordinates are turned
        // into view coordinates.
        const QRectF inside = QRectF(h.chart()->chartView()->rect()).adjusted(-0.5, -0.5, 0.5, 0.5);
        for (const QString &label : QStringList{"100%", "0%", "4\u202FPM", "8\u202FAM"}) {
            const QString plain = QString(label).replace(QChar(0x202F), u' ');
            QVERIFY2(drawn.contains(plain), qPrintable(label + QStringLiteral(" not among ") + drawn.keys().join(u'|')));
            QVERIFY2(inside.contains(drawn.value(plain)), qPrintable(label));
        }
        WidgetLook::saveGrab(h.chart(), QStringLiteral("history-chart-day"));

        h.fixture.model->update([](UsageEngine::AppSettings &s) { s.clockStyle = UsageCore::ClockStyle::twentyFourHour; });
        // Read right after the update, so the labels must be made anew at once from the same
        // ticks. The mark at midnight keeps its day name in both clock styles.
        QCOMPARE(tickLabels(h.chart()), (QStringList{"16:00", "20:00", "Mar 3", "04:00", "08:00"}));
    }

    // The "Limit" box names the limit first and gives up the account's name
    // before any of the limit's.
    void limitBoxShowsTheLimitFirst()
    {
        // The long account name is set before the pane is shown and is far too wide for the box,
        // which forces it to shorten something.
        Harness h(standardSamples());
        h.fixture.store->setAccounts({account("a", ProviderID::claude, "alice@x",
                                              QStringLiteral("Research and Development Department of Applied Sciences")),
                                      account("b", ProviderID::codex, "bob@x")});
        h.pane->resize(480, 900);
        h.showAndLoad();
        WidgetLook::settle();
        auto *picker = child<AppUI::HistoryLimitPicker>(h.pane.get(), "historyLimitPicker");
        QVERIFY(picker);
        // The list keeps the series names whole.
        QCOMPARE(picker->itemText(0),
                 QStringLiteral("Research and Development Department of Applied Sciences \u00B7 Claude 5-hour"));
        const QString shown = picker->visibleText();
        QVERIFY2(shown.startsWith(QStringLiteral("Claude 5-hour \u00B7 Research")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("\u2026")), qPrintable(shown));
        // Measured in the box's own font, to make sure the shortened text really fits the widget
        // and does not merely end in an ellipsis.
        QVERIFY(picker->fontMetrics().horizontalAdvance(shown) < picker->width());
        WidgetLook::saveGrab(h.pane.get(), QStringLiteral("history-limit-box"));
    }

    // The widths are measured in the application's font instead of being written as numbers, so
    // the rows hold on a machine with other fonts. Each width is exactly that of the expected
    // text, the tightest case: one pixel less would no longer hold it.
    void limitTextFits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        const QFontMetrics metrics(QApplication::font());
        const QString limit = QStringLiteral("5-hour");
        const QString account = QStringLiteral("Research and Development");
        const int whole = metrics.horizontalAdvance(limit + QStringLiteral(" \u00B7 ") + account);
        const int head = metrics.horizontalAdvance(limit + QStringLiteral(" \u00B7 "));
        QTest::newRow("room for all") << whole << limit + QStringLiteral(" \u00B7 ") + account;
        // Room for the limit, the separator and "Research…": the limit stays whole and only the
        // account is shortened.
        QTest::newRow("account elided")
            << head + metrics.horizontalAdvance(QStringLiteral("Research\u2026"))
            << limit + QStringLiteral(" \u00B7 Research\u2026");
        // With room for the limit alone, the separator goes together with the account; no dangling
        // dot is left behind.
        QTest::newRow("only the limit") << metrics.horizontalAdvance(limit) << limit;
        // Only when even the limit does not fit is the limit itself shortened.
        QTest::newRow("less than the limit") << metrics.horizontalAdvance(QStringLiteral("5-h\u2026"))
                                             << QStringLiteral("5-h\u2026");
    }
    void limitTextFits()
    {
        QFETCH(int, width);
        QFETCH(QString, expected);
        const QFontMetrics metrics(QApplication::font());
        const QString text = AppUI::HistoryLimitPicker::fitted(QStringLiteral("5-hour"),
                                                               QStringLiteral("Research and Development"), metrics, width);
        QCOMPARE(text, expected);
        // Holds for each row, whatever the text: the result must not be wider than the width asked
        // for.
        QVERIFY(metrics.horizontalAdvance(text) <= width);
    }

    // The series is listed, since it has a sample, but that sample is 20 days old and outside the
    // default week. This differs from having no history at all: the pane shows its "no samples"
    // label and hides the list of windows.
    void noSamplesInTheRange()
    {
        Harness h({sample("a", "claude.session", now - 20 * 86400, 10)});
        h.showAndLoad();
        QCOMPARE(h.pane->samples().size(), 0);
        QVERIFY(!child(h.pane.get(), "noSamplesLabel")->isHidden());
        QVERIFY(child(h.pane.get(), "historyWindowsSection")->isHidden());
    }

    // Fifteen samples an hour apart, each with a reset time of its own, make fifteen windows. The
    // list stops at twelve, so the three oldest drop out, and the newest comes first.
    void fifteenWindowsListTwelveNewestFirst()
    {
        QList<UsageEngine::UsageSample> samples;
        for (int i = 0; i < 15; ++i) {
            const double date = now - (15 - i) * 3600.0;
            // The last sample is an hour old, so a reset half an hour after it would already be
            // past. It gets one half an hour ahead of now instead, which makes its window the
            // current one.
            const double reset = i == 14 ? now + 1800 : date + 1800;
            samples.append(sample("a", "claude.session", date, i == 0 ? 90 : (i == 1 ? 89.9 : 50 + i), reset));
        }
        Harness h(samples);
        h.showAndLoad();
        QTRY_COMPARE(h.pane->samples().size(), 15);
        auto *windows = child<AppUI::HistoryWindowsSection>(h.pane.get(), "historyWindowsSection");
        QVERIFY(!windows->isHidden());
        QCOMPARE(windows->rowCount(), 12);
        QCoreApplication::processEvents();
        QList<QWidget *> rows;
        for (QWidget *row : windows->findChildren<QWidget *>("historyWindowRow")) {
            // Rows that are hidden do not count as listed, so they are left out before the number
            // is compared.
            if (!row->isHidden())
                rows.append(row);
        }
        // findChildren() follows the object tree, which need not be the order on screen; the rows'
        // "position" property gives that order.
        std::sort(rows.begin(), rows.end(),
                  [](QWidget *a, QWidget *b) { return a->property("position").toInt() < b->property("position").toInt(); });
        QCOMPARE(rows.size(), 12);
        QVERIFY(rows.first()->findChild<QLabel *>("historyWindowLabel")->text().startsWith(QStringLiteral("Current, resets ")));
        QVERIFY(rows.at(1)->findChild<QLabel *>("historyWindowLabel")->text().startsWith(QStringLiteral("Reset ")));
        // The newest sample is i = 14, so its peak is 50 + 14 = 64.
        QCOMPARE(rows.first()->findChild<QLabel *>("historyWindowPeak")->text(), QStringLiteral("peak 64%"));
        WidgetLook::saveGrab(h.pane.get(), QStringLiteral("history-windows"));
    }

    // Peaks are rounded to whole percentages, with one exception: 99.6 would round to 100 but
    // reads 99%, so a window that was not quite full does not appear to be.
    void peakTexts_data()
    {
        QTest::addColumn<double>("peak");
        QTest::addColumn<QString>("text");
        QTest::newRow("91.6") << 91.6 << "peak 92%";
        QTest::newRow("99.6") << 99.6 << "peak 99%";
        QTest::newRow("89.9") << 89.9 << "peak 90%";
    }

    void peakTexts()
    {
        QFETCH(double, peak);
        QFETCH(QString, text);
        QCOMPARE(AppUI::HistoryWindowsSection::peakText(peak), text);
    }

    // The colour goes by the exact peak and not by the rounded text. The two samples have
    // different reset times and so form two windows, one past and one current.
    void peakColourFollowsTheValue()
    {
        Harness h({sample("a", "claude.session", now - 7200, 90, now - 5400),
                   sample("a", "claude.session", now - 3600, 89.9, now + 3600)});
        h.showAndLoad();
        QTRY_COMPARE(h.pane->samples().size(), 2);
        QCoreApplication::processEvents();
        // 90 and 89.9 both read "peak 90%"; only the window at exactly 90 is orange.
        QStringList texts;
        int highCount = 0;
        for (QLabel *peak : h.pane->findChildren<QLabel *>("historyWindowPeak")) {
            // A peak label has no say when its row is hidden, and the row is its parent widget;
            // without this, unused rows could add texts to the list.
            if (peak->parentWidget()->isHidden())
                continue;
            texts.append(peak->text());
            if (peak->property("high").toBool())
                ++highCount;
        }
        QCOMPARE(texts, (QStringList{"peak 90%", "peak 90%"}));
        QCOMPARE(highCount, 1);
    }

    // Goes through the three forms of the label with one window: "From" while no reset time is
    // known, "Current, resets" when it lies after the given time, and "Reset" once it has passed.
    void windowLabels()
    {
        UsageEngine::UsageWindowSummary window;
        window.firstSample = now - 100;
        QVERIFY(AppUI::HistoryWindowsSection::windowLabel(window, now).startsWith(QStringLiteral("From ")));
        window.resetsAt = now + 10;
        QVERIFY(AppUI::HistoryWindowsSection::windowLabel(window, now).startsWith(QStringLiteral("Current, resets ")));
        window.resetsAt = now - 10;
        QVERIFY(AppUI::HistoryWindowsSection::windowLabel(window, now).startsWith(QStringLiteral("Reset ")));
        // Medium date and short time, in the process time zone (UTC here).
        window.resetsAt = 1741183500; // 2025-03-05 14:05 UTC
        const QString label = AppUI::HistoryWindowsSection::windowLabel(window, 1741183600);
        // Looks for parts of the label, so the exact joining of date and time is left open. "2:05"
        // does not occur in "14:05", so this does ask for the 12-hour clock.
        QVERIFY2(label.contains(QStringLiteral("Mar 5, 2025")) && label.contains(QStringLiteral("2:05")),
                 qPrintable(label));
    }

    // The raw values are matched exactly: a capital letter, an empty text or an unknown word gives
    // no range, which the table writes as -1.
    void rangeRawValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("range");
        QTest::newRow("day") << "day" << int(HistoryRange::day);
        QTest::newRow("week") << "week" << int(HistoryRange::week);
        QTest::newRow("month") << "month" << int(HistoryRange::month);
        QTest::newRow("quarter") << "quarter" << int(HistoryRange::quarter);
        QTest::newRow("capital") << "Week" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("other") << "year" << -1;
    }

    // Parses each text and, where that gives a range, turns it back, so that a value written by
    // rawValue() is sure to be read again.
    void rangeRawValues()
    {
        QFETCH(QString, raw);
        QFETCH(int, range);
        const auto parsed = AppUI::HistoryRanges::fromRawValue(raw);
        QCOMPARE(parsed ? int(*parsed) : -1, range);
        if (parsed)
            QCOMPARE(AppUI::HistoryRanges::rawValue(*parsed), raw);
    }

    // The lengths are 1, 7, 30 and 90 times 86,400 seconds, so a "month" is 30 days whatever the
    // calendar says. The titles also pin the order of allCases(), from the shortest range to the
    // longest.
    void rangeLengthsAndTitles()
    {
        using namespace AppUI::HistoryRanges;
        QCOMPARE(length(HistoryRange::day), 86400.0);
        QCOMPARE(length(HistoryRange::week), 604800.0);
        QCOMPARE(length(HistoryRange::month), 2592000.0);
        QCOMPARE(length(HistoryRange::quarter), 7776000.0);
        QStringList titles;
        for (HistoryRange r : allCases())
            titles.append(title(r));
        QCOMPARE(titles, (QStringList{"24 Hours", "7 Days", "30 Days", "90 Days"}));
    }
};

// Makes the QApplication that the widgets and the font measurements need before any test runs. The
// .moc file is included below because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(TestHistoryPane)
#include "tst_HistoryPane.moc"
