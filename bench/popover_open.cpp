// bench-libs: App TestSupport Qt6::Test
// Later opens of the popover (every open after the first) with 2 and 10
// signed-in accounts, beside a minimal popup of the same size (a frameless
// Qt::Popup holding one label), interleaved in one run. An open is timed
// from the click's handling until the window has painted itself once.
//   bench_popover_open [pairs]       (default 30)
// Run it with a display (xvfb-run -a bench/bench_popover_open): offscreen
// paints without a window system and measures less.
#include "BenchSetup.h"
#include "RootHarness.h"

#include "AppUI/Popover/PopoverController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int patience = 15000;
const QRect anchor(900, 0, 24, 24);

// Notes when a window has painted.
class PaintWatch final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds from `open` until `window` painted, then closes it.
template <typename Open, typename Close>
double timeOpen(QWidget *window, Open open, Close close)
{
    PaintWatch watch;
    window->installEventFilter(&watch);
    QElapsedTimer timer;
    timer.start();
    open();
    BenchSetup::spinUntil([&] { return watch.painted; }, patience);
    const double ms = timer.nsecsElapsed() / 1e6;
    window->removeEventFilter(&watch);
    close();
    BenchSetup::spinUntil([] { return false; }, 20);
    return ms;
}

struct Figures {
    double app = 0;
    double floor = 0;
};

Figures run(int accounts, int pairs)
{
    RootHarness harness;
    harness.seedNumbered(accounts);
    harness.root = std::make_unique<App::CompositionRoot>(harness.configuration());
    App::CompositionRoot *root = harness.root.get();
    root->start();
    BenchSetup::spinUntil([&] { return root->engine()->isRunning() && !root->engine()->isPassInFlight()
                                       && harness.timeline.activeCount() == 1; },
                          patience);
    AppUI::PopoverController *popover = root->popover();
    QWidget *window = popover->popupWindow();
    // The first open builds the dashboard; it is not counted.
    timeOpen(window, [&] { popover->trayClicked(anchor); }, [&] { popover->close(); });

    QWidget minimal(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(&minimal);
    layout->addWidget(new QLabel(QStringLiteral("minimal popup")));
    minimal.setFixedSize(window->size());
    timeOpen(&minimal, [&] { minimal.show(); }, [&] { minimal.hide(); });

    std::vector<double> app;
    std::vector<double> floor;
    // The popover's clock runs with the real one, as it does for a user
    // opening it again a moment later.
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < pairs; ++i) {
        // Alternating which goes first.
        const auto appOpen = [&] {
            harness.clock->advance(double(wall.nsecsElapsed()) / 1e9);
            wall.restart();
            app.push_back(timeOpen(window, [&] { popover->trayClicked(anchor); }, [&] { popover->close(); }));
        };
        const auto floorOpen = [&] {
            floor.push_back(timeOpen(&minimal, [&] { minimal.move(window->pos()); minimal.show(); },
                                     [&] { minimal.hide(); }));
        };
        if (i % 2 == 0) {
            appOpen();
            floorOpen();
        } else {
            floorOpen();
            appOpen();
        }
    }
    std::printf("%2d accounts: popover %.2f ms, minimal popup %.2f ms (%dx%d), ratio %.2f (medians of %d pairs)\n",
                accounts, median(app), median(floor), window->width(), window->height(), median(app) / median(floor),
                pairs);
    harness.root.reset();
    return {median(app), median(floor)};
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSetup::Home home;
    if (!home.isValid())
        return 2;
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    const int pairs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 30;
    bool ok = true;
    for (int accounts : {2, 10}) {
        const Figures figures = run(accounts, pairs);
        ok = ok && figures.app <= 1.5 * figures.floor;
    }
    std::printf("target (later opens <= 1.5x the minimal popup): %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
