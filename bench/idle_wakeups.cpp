// bench-libs: App TestSupport Qt6::Test
// Idle cost with ten signed-in accounts and no refresh due: context switches
// a second of every thread of the application (the real tray, the redraw
// timer, the history thread...) over a stretch of minutes, beside a minimal
// Qt tray program (bench_minimal_tray, started from this folder) measured
// over the same stretch.
//   xvfb-run -a bench_idle_wakeups [seconds]     (default 240)
// With a tray host (trayer) running on that display the tray icons are real.
#include "BenchSetup.h"
#include "RootHarness.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

constexpr int accountCount = 10;

// Voluntary and involuntary context switches of this process, threads that
// have ended included.
long long ownContextSwitches()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Voluntary and involuntary context switches of every running thread of
// another process.
long long contextSwitches(qint64 pid)
{
    long long total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + u'/' + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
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
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 240;

    QProcess minimal;
    minimal.setProgram(QFileInfo(QCoreApplication::applicationDirPath()).filePath() + QStringLiteral("/bench_minimal_tray"));
    minimal.start();
    if (!minimal.waitForStarted()) {
        std::fprintf(stderr, "idle: bench_minimal_tray did not start\n");
        return 2;
    }

    RootHarness harness;
    harness.seedNumbered(accountCount);
    auto config = harness.configuration(); // the 30 s redraw timer
    config.statusBar = nullptr;             // the system tray
    harness.root = std::make_unique<App::CompositionRoot>(config);
    App::CompositionRoot *root = harness.root.get();
    UsageEngine::AppSettings settings = root->settings();
    settings.setRefreshInterval(1800); // no pass comes due while measured
    root->applySettings(settings);
    root->start();
    if (!BenchSetup::spinUntil([&] { return root->engine()->isRunning() && !root->engine()->isPassInFlight()
                                            && harness.timeline.activeCount() == 1; },
                               15000)) {
        std::fprintf(stderr, "idle: the first pass did not finish\n");
        return 1;
    }
    BenchSetup::spinUntil([] { return false; }, 3000); // settle

    const long long app0 = ownContextSwitches();
    const long long floor0 = contextSwitches(minimal.processId());
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = timer.nsecsElapsed() / 1e9;
    const long long app1 = ownContextSwitches();
    const long long floor1 = contextSwitches(minimal.processId());
    std::printf("idle over %.0f s, %d accounts, no refresh due: Tallybird %.3f context switches/s (%lld), "
                "minimal tray %.3f/s (%lld); %d redraws\n",
                elapsed, accountCount, (app1 - app0) / elapsed, app1 - app0, (floor1 - floor0) / elapsed,
                floor1 - floor0, root->renderCount());
    minimal.kill();
    minimal.waitForFinished();
    harness.root.reset();
    return 0;
}
