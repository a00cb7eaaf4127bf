// bench-libs: App TestSupport Qt6::Test
// A day in the life, sped up: the real application (the system tray and its
// menus, the hidden popover, the history file, the status-line cache) with
// ten signed-in accounts polling a loopback fake provider every 30 seconds.
// Each pass moves the wall clock and the refresh timer on by 30 s at once,
// lets the pass finish and the redraw timer tick, then reads the resident
// memory. Prints the memory after each of the first passes and every tenth,
// and the growth from pass 5 (the baseline, once caches are warm) to the
// last, with the ratio between them. The heap held is counted with glibc's
// per-thread caches of freed blocks off (the bench starts itself again so),
// and shown without the history's samples, which grow by design.
//   bench_soak [passes]            (default 40)
// With TALLYBIRD_SOAK_EXIT_HOLDING=1 it ends after the last pass without
// tearing anything down: under a heap profiler, what a run of 400 passes
// holds more than one of 40 then shows as leaked.
// Runs offscreen when there is no display; with a display and a tray host
// the tray icons are real as well. The tray menus are real QMenus either way.
#include "BenchSetup.h"
#include "HeldHeap.h"
#include "RootHarness.h"

#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr int accountCount = 10;
constexpr double interval = 30;
constexpr int patience = 15000; // ms a pass may take

double kiB(qint64 bytes)
{
    return double(bytes) / 1024.0;
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

void spinFor(int ms)
{
    BenchSetup::spinUntil([] { return false; }, ms);
}

} // namespace

int main(int argc, char **argv)
{
    HeldHeap::restartExact(argv);
    // A home of its own, before anything reads the standard folders.
    const BenchSetup::Home home;
    if (!home.isValid())
        return 2;

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    const int passes = argc > 1 ? std::max(6, std::atoi(argv[1])) : 40;

    // The loopback fake provider, tokens in memory, a settable wall clock and
    // continuous timeline, as the tests have them.
    RootHarness harness;
    harness.seedNumbered(accountCount);

    App::CompositionRoot::Configuration config = harness.configuration(100); // one redraw tick a sped-up pass
    // The system tray, as the application runs (a recording fake with
    // TALLYBIRD_SOAK_FAKE_TRAY=1, to tell the tray's part from the rest).
    if (!qEnvironmentVariableIsSet("TALLYBIRD_SOAK_FAKE_TRAY"))
        config.statusBar = nullptr;
    harness.root = std::make_unique<App::CompositionRoot>(config);
    App::CompositionRoot *root = harness.root.get();
    FakeProvider &provider = harness.provider;
    Platform::FakeContinuousTimeline &timeline = harness.timeline;
    UsageCore::ManualClock *clock = harness.clock.get();
    UsageEngine::AppSettings settings = root->settings();
    settings.setRefreshInterval(interval);
    root->applySettings(settings);
    root->start();

    auto idle = [&] {
        return root->engine()->isRunning() && !root->engine()->isPassInFlight() && timeline.activeCount() == 1;
    };
    if (!BenchSetup::spinUntil(idle, patience)) {
        std::fprintf(stderr, "soak: the first pass did not finish\n");
        return 1;
    }
    // The fake provider keeps every request it saw; counted and let go
    // each pass so its memory does not count against the application.
    int requests = 0;
    auto countRequests = [&] {
        const int seen = int(provider.requests(FakeProvider::Endpoint::claudeUsage).size()
                             + provider.requests(FakeProvider::Endpoint::codexUsage).size());
        provider.clearRequests();
        requests += seen;
        return seen;
    };
    const int firstRequests = countRequests();

    QList<double> resident;
    resident.reserve(passes); // the bench's own list does not grow on the way
    for (int pass = 1; pass <= passes; ++pass) {
        if (pass > 1) {
            clock->advance(interval);
            timeline.advance(interval);
            if (!BenchSetup::spinUntil(idle, patience)) {
                std::fprintf(stderr, "soak: pass %d did not finish\n", pass);
                return 1;
            }
        }
        spinFor(150); // a redraw tick and the deferred deletes
        if (pass > 1)
            countRequests();
        resident.append(residentMiB());
        if (pass <= 5 || pass % 10 == 0 || pass == passes) {
            const qint64 history = root->history()->heldBytes().result();
            const qint64 held = HeldHeap::bytes();
            std::printf("pass %2d: resident %.2f MiB, heap held %.1f KiB (%.1f KiB without the history's samples)\n",
                        pass, resident.last(), kiB(held), kiB(held - history));
        }
    }

    const double baseline = resident.at(4);
    const double last = resident.last();
    const double growth = last - baseline;
    std::printf("soak: %d accounts, %d passes at %.0f s, %d usage requests (%d in the first pass)\n", accountCount,
                passes, interval, requests, firstRequests);
    std::printf("soak: resident after pass 5 (baseline) %.2f MiB, after pass %d %.2f MiB: %+.2f MiB "
                "(%+.3f MiB a pass, ratio %.3f; target within 2 MiB)\n",
                baseline, passes, last, growth, growth / (passes - 5), last / baseline);
    const int status = std::abs(growth) <= 2.0 ? 0 : 1;
    // Ends on the spot, tearing nothing down: run under a heap profiler with
    // 40 and with 400 passes, what the 400 hold more shows as leaked.
    if (qEnvironmentVariableIsSet("TALLYBIRD_SOAK_EXIT_HOLDING")) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    harness.root.reset();
    return status;
}
