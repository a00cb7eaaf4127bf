// bench-libs: MenuBarUI
// Draws every item of a five-account menu-bar layout, over and over, and
// reports the time per image: laying out (content + display list) and
// rasterising at 2x.
#include "MenuBarUI/MenuBarContentBuilder.h"
#include "MenuBarUI/MenuBarImageRenderer.h"
#include "MenuBarUI/MenuBarLayout.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThreadPool>
#include <cstdio>

using namespace MenuBarUI;
using namespace UsageCore;

// Times three things in turn over one fixed layout: building content and draw list, the same plus
// rasterising, and rasterising alone per style. It only reports; unlike a benchmark with a target,
// the exit code is 0 whatever the times.
int main(int argc, char **argv)
{
    // Qt reads the platform name while the application object is built, so the default has to be
    // in the environment before that; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Recognised only as the first argument. It caps the global pool at one thread, so work queued
    // there cannot run in parallel with itself.
    if (argc > 1 && qstrcmp(argv[1], "--single-thread") == 0)
        QThreadPool::globalInstance()->setMaxThreadCount(1);

    // A fixed time rather than the clock, so the reset times drawn do not vary from run to run.
    const Timestamp now = 1'750'000'000;
    QList<MenuBarItem> items;
    const QList<MenuBarStyle> styles = MenuBarStyles::allCases();
    for (int a = 0; a < 5; ++a) {
        const AccountID account = AccountID::generate();
        MenuBarItem item;
        item.id = MenuBarItem::newId();
        // Accounts 0, 2 and 4 get the Claude metrics, 1 and 3 the Codex ones; both refs of an item
        // share one account.
        const bool claude = a % 2 == 0;
        item.refs = {MetricRef{account, claude ? MetricID::claudeSession() : MetricID::codexSession()},
                     MetricRef{account, claude ? MetricID::claudeWeekly() : MetricID::codexWeekly()}};
        item.style = styles[a % styles.size()];
        item.showsReset = true;
        items.append(item);
    }
    // Two more items so every style is measured.
    items.append(items[0]);
    // The appended copy still carries the id of the item it came from, so it needs a fresh one.
    items.last().id = MenuBarItem::newId();
    items.last().style = MenuBarStyle::concentric;
    items.append(items[1]);
    items.last().id = MenuBarItem::newId();
    items.last().style = MenuBarStyle::dots;
    const MenuBarLayout layout(items, MenuBarAppearance());

    const MenuBarRenderer::ReadingLookup lookup = [now](const MetricRef &ref) -> std::optional<MetricReading> {
        MetricReading reading;
        reading.metric = ref.metric;
        UsageWindow w;
        // The remainder is 0 to 49, so readings fall between 37 and 86 percent, and a given metric
        // keeps its value throughout the run.
        w.usedPercent = 37 + double(qHash(ref.metric.rawValue) % 50);
        // With 7200 left of an 18000 window, every reading is 60% of the way to its reset.
        w.resetsAt = now + 7200;
        w.duration = 18000;
        reading.value = w;
        reading.fetchedAt = now;
        return reading;
    };

    const int rounds = 2000;
    // Collects a number from each result and is printed at the end, so the measured work has a
    // visible use.
    qint64 checksum = 0;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r) {
        for (const MenuBarItem &item : layout.items) {
            const MenuBarContent content = MenuBarRenderer::content(item, layout.appearance, now, lookup);
            const MenuBarImage image = MenuBarRenderer::image(content, item.style, layout.appearance,
                                                              Platform::Appearance::light);
            checksum += image.ops.size();
        }
    }
    // Seven items over 2000 rounds make 14000 images to divide by.
    const double layoutNs = double(timer.nsecsElapsed()) / (rounds * layout.items.size());

    timer.restart();
    // A quarter of the rounds, 500, hence 3500 images. Layout is repeated inside the loop, so this
    // time includes the cost measured above.
    for (int r = 0; r < rounds / 4; ++r) {
        for (const MenuBarItem &item : layout.items) {
            const MenuBarContent content = MenuBarRenderer::content(item, layout.appearance, now, lookup);
            const MenuBarImage image = MenuBarRenderer::image(content, item.style, layout.appearance,
                                                              Platform::Appearance::light);
            checksum += image.render(2.0).width();
        }
    }
    const double fullNs = double(timer.nsecsElapsed()) / ((rounds / 4) * layout.items.size());

    // Rasterising alone, per style.
    for (const MenuBarItem &item : layout.items) {
        // Built before the timer restarts, which leaves only the 200 renders in the figure.
        const MenuBarContent content = MenuBarRenderer::content(item, layout.appearance, now, lookup);
        const MenuBarImage image = MenuBarRenderer::image(content, item.style, layout.appearance,
                                                          Platform::Appearance::light);
        timer.restart();
        for (int r = 0; r < 200; ++r)
            checksum += image.render(2.0).width();
        std::printf("render %-10s %5.0f x 18 pt: %.1f us\n", qPrintable(MenuBarStyles::rawValue(item.style)),
                    image.size.width(), double(timer.nsecsElapsed()) / 200 / 1000.0);
    }

    std::printf("items per layout: %lld (5 accounts, every style)\n", (long long)layout.items.size());
    std::printf("layout per image (content + draw list): %.1f us\n", layoutNs / 1000.0);
    std::printf("layout + render at 2x per image:        %.1f us\n", fullNs / 1000.0);
    std::printf("checksum %lld\n", (long long)checksum);
    return 0;
}
