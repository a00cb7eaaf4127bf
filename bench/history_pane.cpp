// bench-libs: AppUI UsageEngine Qt6::Widgets Qt6::Test
// The settings window at its designed size over a 1,000,000-line history:
// the time from a click on "History" in the sidebar to the pane's first
// paint, and on to the chart of the loaded samples, for the first showing
// (the history is read then) and a later one. The baseline, in the same
// run, is the same click on the General pane.
//   bench_history_pane [lines]          (default 1000000)
#include "BenchHistory.h"
#include "BenchSetup.h"

#include "AppUI/Panes/HistoryChart.h"
#include "AppUI/Panes/HistoryPane.h"
#include "AppUI/Panes/SettingsPaneFactory.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Settings/SettingsNavigation.h"
#include "AppUI/Settings/SettingsWindow.h"
#include "Platform/LoginItem.h"
#include "UsageCore/Clock.h"
#include "UsageEngine/HistoryStore.h"
#include "UsageEngine/UsageStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr double end = 1767225600; // 2026-01-01T00:00:00Z
constexpr int patience = 60000;     // ms a pane may take to show

// Notes when a widget inside the named pane is first painted.
class FirstPaint : public QObject {
public:
    QString pane;
    QElapsedTimer clock;
    double paintedAt = -1;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (paintedAt < 0 && event->type() == QEvent::Paint) {
            for (QObject *o = watched; o; o = o->parent()) {
                if (o->objectName() == pane) {
                    paintedAt = double(clock.nsecsElapsed()) / 1e6;
                    break;
                }
            }
        }
        return false;
    }
};

struct Showing {
    double firstPaint = -1;
    double chartShown = -1;
};

// Clicks the sidebar row titled `title` and waits for the pane to paint
// (and, for History, for the chart with the loaded samples).
Showing open(AppUI::SettingsWindow &window, FirstPaint &watch, const QString &title, const QString &pane)
{
    QListWidget *sidebar = window.sidebar();
    QListWidgetItem *row = nullptr;
    for (int i = 0; i < sidebar->count(); ++i) {
        if (sidebar->item(i)->text() == title)
            row = sidebar->item(i);
    }
    if (!row)
        qFatal("no sidebar row %s", qPrintable(title));
    watch.pane = pane;
    watch.paintedAt = -1;
    const QPoint where = sidebar->visualItemRect(row).center();
    watch.clock.start();
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, where);
    Showing showing;
    if (!BenchSetup::spinUntil([&] { return watch.paintedAt >= 0; }, patience))
        qFatal("the %s pane was not painted", qPrintable(title));
    showing.firstPaint = watch.paintedAt;
    if (auto *history = window.findChild<AppUI::HistoryPane *>()) {
        auto *chart = history->findChild<AppUI::HistoryChart *>();
        // The pane is new: its first chart is the one with the samples.
        if (!BenchSetup::spinUntil(
                [&] { return !history->isLoading() && chart->buildCount() > 0 && !history->samples().isEmpty(); },
                patience))
            qFatal("the history chart was not shown (loading %d, charts built %d, samples %d, series %d)",
                   int(history->isLoading()), chart->buildCount(), int(history->samples().size()),
                   int(history->series().size()));
        QApplication::processEvents();
        showing.chartShown = double(watch.clock.nsecsElapsed()) / 1e6;
    }
    return showing;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchSetup::Home home;
    QApplication app(argc, argv);
    const qint64 wanted = argc > 1 ? std::max(1000LL, std::atoll(argv[1])) : 1000000LL;

    // 5 accounts x 6 limits, 90 days, as many samples a day as make the lines.
    const int perDay = int(std::max<qint64>(1, (wanted + 90 * 30 - 1) / (90 * 30)));
    const QString path = home.filePath(QStringLiteral("history.jsonl"));
    const qint64 lines = BenchHistory::write(path, end, 90, perDay, 5, 6);

    UsageEngine::AccountList accounts;
    for (int i = 0; i < 5; ++i) {
        UsageEngine::Account account;
        account.id = UsageCore::AccountID(QString::fromLatin1(BenchHistory::accounts()[i]));
        account.provider = UsageCore::ProviderID::claude;
        account.label = QStringLiteral("person%1@example.com").arg(i + 1);
        accounts.append(account);
    }
    UsageEngine::UsageStore store(accounts);
    UsageEngine::HistoryStore history(path, 7776000);
    AppUI::SettingsModel::Services services;
    auto login = std::make_shared<Platform::FakeLoginItem>();
    services.loginItem = login;
    services.clock = std::make_shared<UsageCore::ManualClock>(end);
    AppUI::SettingsModel model(&store, UsageEngine::AppSettings(), MenuBarUI::MenuBarLayout(),
                               Shortcuts::ShortcutSettings(), services);
    model.history = &history;
    AppUI::SettingsNavigation navigation;
    navigation.setPane(AppUI::SettingsPane::about);
    AppUI::SettingsWindow window(&model, &navigation, &AppUI::SettingsPaneFactories::build);
    window.resize(AppUI::SettingsWindow::defaultWidth, AppUI::SettingsWindow::defaultHeight);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was not shown");
    QApplication::processEvents();

    FirstPaint watch;
    app.installEventFilter(&watch);
    const Showing general = open(window, watch, QStringLiteral("General"), QStringLiteral("generalPane"));
    const Showing cold = open(window, watch, QStringLiteral("History"), QStringLiteral("historyPane"));
    open(window, watch, QStringLiteral("General"), QStringLiteral("generalPane"));
    const Showing warm = open(window, watch, QStringLiteral("History"), QStringLiteral("historyPane"));

    std::printf("history_pane: %lld history lines, %d samples in the shown week\n", static_cast<long long>(lines),
                int(window.findChild<AppUI::HistoryPane *>()->samples().size()));
    std::printf("history_pane: baseline, General pane first paint after the click: %.1f ms\n", general.firstPaint);
    std::printf("history_pane: History pane first paint after the click: %.1f ms first time (ratio %.1fx), "
                "%.1f ms later (target <= 100 ms)\n",
                cold.firstPaint, cold.firstPaint / general.firstPaint, warm.firstPaint);
    std::printf("history_pane: chart with the loaded samples after the click: %.1f ms first time (history read), "
                "%.1f ms later\n",
                cold.chartShown, warm.chartShown);
    return cold.firstPaint <= 100 && warm.firstPaint <= 100 ? 0 : 1;
}
