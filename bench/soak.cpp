// bench-libs: App TestSupport Qt6::Test
// A day in the life, sped up: the real application (the system tray and its
// menus, the hidden popover, the history file, the status-line cache) with
// ten signed-in accounts polling a loopback fake provider every 30 seconds.
// Each pass moves the wall clock and the refresh timer on by 30 s at once,
// lets the pass finish and the redraw timer tick, then reads the resident
// memory. Prints the memory after each of the first passes and every tenth,
// and the growth from pass 5 (the baseline, once caches are warm) to the
// last, with the ratio between them.
//   bench_soak [passes]            (default 40)
// Runs offscreen when there is no display; with a display and a tray host
// the tray icons are real as well. The tray menus are real QMenus either way.
#include "root/CompositionRoot.h"
#include "root/Documents.h"

#include "Auth/InMemoryTokenStore.h"
#include "FakeProvider.h"
#include "HTTP/URLSessionHTTPClient.h"
#include "Persistence/AppPaths.h"
#include "Persistence/JSONFileStore.h"
#include "Platform/FakeContinuousTimeline.h"
#include "Platform/NetworkMonitor.h"
#include "Platform/WakeMonitor.h"
#include "UsageCore/Clock.h"
#include "UsageEngine/RefreshEngine.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr UsageCore::Timestamp start = 1767225600; // 2026-01-01T00:00:00Z
constexpr int accountCount = 10;
constexpr double interval = 30;

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

UsageEngine::Account account(int index)
{
    UsageEngine::Account account;
    account.id = UsageCore::AccountID(QStringLiteral("6f1c2a3b-0000-4000-8000-%1").arg(index + 1, 12, 10, QLatin1Char('0')));
    account.provider = index % 2 == 0 ? UsageCore::ProviderID::claude : UsageCore::ProviderID::codex;
    account.label = QStringLiteral("person%1@example.com").arg(index + 1);
    account.createdAt = start - 86400;
    return account;
}

Auth::TokenSet tokens()
{
    Auth::TokenSet set;
    set.accessToken = QStringLiteral("access-1");
    set.refreshToken = QStringLiteral("refresh-1");
    set.expiresAt = start + 86400 * 30;
    set.obtainedAt = start - 60;
    set.scopes = {QStringLiteral("user:profile"), QStringLiteral("user:inference")};
    return set;
}

// Runs the event loop until `done` holds or the time is up.
template <typename Predicate>
bool spinUntil(Predicate done, int ms = 15000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

} // namespace

int main(int argc, char **argv)
{
    // A home of its own, before anything reads the standard folders.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    const int passes = argc > 1 ? std::max(6, std::atoi(argv[1])) : 40;

    HTTP::URLSessionHTTPClient::setLoopbackOnly(true);
    FakeProvider provider;
    if (!provider.listen()) {
        std::fprintf(stderr, "soak: the fake provider could not listen\n");
        return 2;
    }

    UsageEngine::AccountList accounts;
    QHash<Auth::CredentialKey, Auth::TokenSet> items;
    for (int i = 0; i < accountCount; ++i) {
        accounts.append(account(i));
        items.insert(Auth::CredentialKey::oauthKey(accounts.last().id), tokens());
    }
    QDir().mkpath(Persistence::AppPaths::supportDirectory());
    Persistence::JSONFileStore(QDir(Persistence::AppPaths::supportDirectory()).filePath(QStringLiteral("accounts.json")), 1)
        .saveJson(App::Documents::accountsToJson(accounts));

    auto clock = std::make_shared<UsageCore::ManualClock>(start);
    Platform::FakeContinuousTimeline timeline;
    Platform::FakeWakeMonitor wake;
    Platform::FakeNetworkMonitor network;

    App::CompositionRoot::Configuration config;
    config.deployment = provider.deployment();
    config.clock = clock;
    config.continuousTimers = timeline.factory();
    config.tokenStore = std::make_shared<Auth::InMemoryTokenStore>(items);
    config.openUrl = [](const QUrl &) { return false; };
    config.statusBar = nullptr; // the system tray, as the application runs
    config.wakeMonitor = &wake;
    config.networkMonitor = &network;
    // The redraw timer ticks once in each sped-up pass.
    config.redrawIntervalMs = 100;

    auto root = std::make_unique<App::CompositionRoot>(config);
    UsageEngine::AppSettings settings = root->settings();
    settings.setRefreshInterval(interval);
    root->applySettings(settings);
    root->start();

    auto idle = [&] {
        return root->engine()->isRunning() && !root->engine()->isPassInFlight() && timeline.activeCount() == 1;
    };
    if (!spinUntil(idle)) {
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
    for (int pass = 1; pass <= passes; ++pass) {
        if (pass > 1) {
            clock->advance(interval);
            timeline.advance(interval);
            if (!spinUntil(idle)) {
                std::fprintf(stderr, "soak: pass %d did not finish\n", pass);
                return 1;
            }
        }
        spinFor(150); // a redraw tick and the deferred deletes
        if (pass > 1)
            countRequests();
        resident.append(residentMiB());
        if (pass <= 5 || pass % 10 == 0 || pass == passes)
            std::printf("pass %2d: resident %.2f MiB\n", pass, resident.last());
    }

    const double baseline = resident.at(4);
    const double last = resident.last();
    const double growth = last - baseline;
    std::printf("soak: %d accounts, %d passes at %.0f s, %d usage requests (%d in the first pass)\n", accountCount,
                passes, interval, requests, firstRequests);
    std::printf("soak: resident after pass 5 (baseline) %.2f MiB, after pass %d %.2f MiB: %+.2f MiB "
                "(%+.3f MiB a pass, ratio %.3f; target within 2 MiB)\n",
                baseline, passes, last, growth, growth / (passes - 5), last / baseline);
    root.reset();
    return std::abs(growth) <= 2.0 ? 0 : 1;
}
