// test-env: tray dbus
// test-timeout: 300
// test-lock: heavy-soak
// Refresh passes, sped up on an in-process clock, through the whole
// application on the real tray (XEmbed icons, their QMenus, the
// StatusNotifierItems on a session bus): what a pass leaves behind must not
// grow with the number of passes.
#include "HeldHeap.h"
#include "RootHarness.h"

#include <QAction>
#include <QApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>

#include <algorithm>

namespace {

constexpr int accountCount = 10;
constexpr double interval = 30;

// What lives that a pass could leave behind: widgets and actions.
struct Census {
    qsizetype widgets = 0;
    qsizetype actions = 0;
    bool operator==(const Census &) const = default;
};

// What the application holds at one point.
struct Held {
    // The heap, less the history's samples.
    qint64 bytes = 0;
    // The history's samples: one per series every half hour by design, as
    // the history charts show them.
    qint64 history = 0;
    // QObjects alive, counted from the start of the test.
    qint64 objects = 0;
    Census census;

    qint64 total() const { return bytes + history; }
};

// How much a figure grows a pass: the median of the slopes between every two
// of its points (pass, value). A step (a cache filling up once) moves it
// little, and noise less than it moves a least-squares line.
double trend(const QList<std::pair<int, qint64>> &points)
{
    QList<double> slopes;
    for (qsizetype i = 0; i < points.size(); ++i) {
        for (qsizetype j = i + 1; j < points.size(); ++j)
            slopes.append(double(points[j].second - points[i].second) / (points[j].first - points[i].first));
    }
    std::sort(slopes.begin(), slopes.end());
    const qsizetype middle = slopes.size() / 2;
    return slopes.size() % 2 ? slopes[middle] : (slopes[middle - 1] + slopes[middle]) / 2;
}

Census census()
{
    Census counted;
    const QWidgetList widgets = QApplication::allWidgets();
    counted.widgets = widgets.size();
    for (QWidget *widget : widgets)
        counted.actions += widget->findChildren<QAction *>(Qt::FindDirectChildrenOnly).size();
    return counted;
}

// The application with ten accounts, polling the fake provider every 30 s.
class Soak {
public:
    Soak()
    {
        rig.seedNumbered(accountCount);
        auto config = rig.configuration(20); // a redraw tick every pass
        config.statusBar = nullptr;          // the system tray
        rig.root = std::make_unique<App::CompositionRoot>(config);
        UsageEngine::AppSettings settings = rig.root->settings();
        settings.setRefreshInterval(interval);
        rig.root->applySettings(settings);
        rig.root->start();
    }

    bool idle() const
    {
        return rig.root->engine()->isRunning() && !rig.root->engine()->isPassInFlight()
               && rig.timeline.activeCount() == 1;
    }

    // One pass: the clocks move on by the interval, the pass runs, the
    // redraw timer ticks and deferred deletions happen.
    bool pass()
    {
        if (m_passes > 0) {
            rig.clock->advance(interval);
            rig.timeline.advance(interval);
        }
        ++m_passes;
        if (!QTest::qWaitFor([this] { return idle(); }, 15000))
            return false;
        const int renders = rig.root->renderCount();
        if (!QTest::qWaitFor([&] { return rig.root->renderCount() > renders; }, 5000))
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The fakes' records of requests and timer starts are the test's,
        // not the app's.
        rig.provider.clearRequests();
        rig.timeline.clearStartedDelays();
        return true;
    }
    int passes() const { return m_passes; }

    // Runs passes up to `last`, and gives the least held after each of the
    // last four: what stays, without what a pass had in flight just then.
    bool leastUpTo(int last, Held &least)
    {
        while (m_passes < last) {
            if (!pass())
                return false;
            if (m_passes <= last - 4)
                continue;
            const Held now = held();
            if (m_passes == last - 3) {
                least = now;
                continue;
            }
            least.bytes = std::min(least.bytes, now.bytes);
            least.history = std::max(least.history, now.history);
            least.objects = std::min(least.objects, now.objects);
            least.census.widgets = std::min(least.census.widgets, now.census.widgets);
            least.census.actions = std::min(least.census.actions, now.census.actions);
        }
        return true;
    }

    // What the application holds now.
    Held held()
    {
        Held now;
        // Asked first: the history's recording of the last pass is done by
        // the time it answers.
        now.history = rig.root->history()->heldBytes().result();
        // The history's thread lets go of the finished call.
        QThread::msleep(10);
        now.census = census();
        now.objects = HeldHeap::ObjectCensus::alive();
        now.bytes = HeldHeap::bytes() - now.history;
        return now;
    }

    RootHarness rig;

private:
    int m_passes = 0;
};

} // namespace

class HeldHeapTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("com.brackenfold.*=false"));
        QVERIFY2(HeldHeap::isExact(), "glibc's per-thread caches are on: the figures would count freed blocks");
        QVERIFY(HeldHeap::ObjectCensus::start());
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    }

    // A pass leaves no widget, menu, action or object behind, and the heap
    // held over a few dozen passes stays where it was: anything kept per
    // pass (a reading, a menu's connections, a picture) shows here.
    void passesLeaveNothingBehind()
    {
        Soak soak;
        // Caches fill over the first passes (fonts, pictures, the history's
        // first samples); from then on nothing more may stay.
        Held before, after;
        QVERIFY(soak.leastUpTo(40, before));
        QVERIFY(soak.leastUpTo(100, after));
        const qint64 perPass = (after.bytes - before.bytes) / 60;
        qInfo("held heap: %lld bytes a pass over passes 40 to 100, %+lld objects, history %+lld bytes", perPass,
              after.objects - before.objects, after.history - before.history);
        QCOMPARE(after.census.widgets, before.census.widgets);
        QCOMPARE(after.census.actions, before.census.actions);
        QCOMPARE(after.objects, before.objects);
        // One reading or one menu kept per account and pass is kilobytes; a
        // cache filling up once (the event system's locks, a bus message
        // pool) some hundred bytes over these passes.
        QVERIFY2(perPass < 256, qPrintable(QStringLiteral("%1 bytes a pass").arg(perPass)));
    }

    // Four hundred passes: the heap held after the last is close to that
    // after the fortieth, and what it holds does not grow with the number of
    // passes: the trend of the heap (less the history's samples) and of the
    // objects alive, taken every 20 passes from the hundredth on, is flat.
    void heldHeapStaysFlatOverFourHundredPasses()
    {
        Soak soak;
        // Room made beforehand: the test's own lists do not grow on the way.
        constexpr qsizetype count = (400 - 40) / 20 + 1 + 1;
        QList<Held> points;
        QList<std::pair<int, qint64>> bytes, objects;
        points.reserve(count);
        bytes.reserve(count);
        objects.reserve(count);
        while (soak.passes() < 400) {
            QVERIFY2(soak.pass(), qPrintable(QString::number(soak.passes())));
            if (soak.passes() >= 40 && soak.passes() % 20 == 0) {
                points.append(soak.held());
                // The trend from pass 100 on: caches of texts and pictures
                // may still fill up (bounded) over the first hundred.
                if (soak.passes() >= 100) {
                    bytes.append({soak.passes(), points.last().bytes});
                    objects.append({soak.passes(), points.last().objects});
                }
            }
        }
        const Held &first = points.first(), &last = points.last();
        const double bytesTrend = trend(bytes), objectsTrend = trend(objects);
        QStringList stretches;
        for (qsizetype i = 3; i < points.size(); i += 3)
            stretches.append(QStringLiteral("%1").arg(points[i].bytes - points[i - 3].bytes, 0, 10));
        qInfo("held heap: pass 40 %lld bytes, pass 400 %lld bytes (%+lld; history %+lld); without the history "
              "%s over each 60 passes, trend %.1f bytes a pass; objects %+lld, trend %.3f a pass",
              first.total(), last.total(), last.total() - first.total(), last.history - first.history,
              qPrintable(stretches.join(QStringLiteral(", "))), bytesTrend, last.objects - first.objects,
              objectsTrend);
        QCOMPARE(last.census.widgets, first.census.widgets);
        QCOMPARE(last.census.actions, first.census.actions);
        QVERIFY2(last.total() - first.total() <= 64 * 1024,
                 qPrintable(QStringLiteral("%1 bytes more").arg(last.total() - first.total())));
        // The heap's noise (bus message pools, a lock's free list, lists
        // whose room doubles) moves the trend by a few bytes a pass; 16 is
        // five kilobytes over these passes.
        QVERIFY2(bytesTrend < 16, qPrintable(QStringLiteral("%1 bytes more a pass").arg(bytesTrend)));
        // Not one object more every 300 passes.
        QVERIFY2(objectsTrend * 300 < 1, qPrintable(QStringLiteral("%1 objects more a pass").arg(objectsTrend)));
    }
};

int main(int argc, char **argv)
{
    // Before anything is allocated: the figures are to count what is held.
    HeldHeap::restartExact(argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    HeldHeapTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HeldHeap.moc"
