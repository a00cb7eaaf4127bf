// The settings window as a user sees it, with the real panes and five
// accounts with long names, in English and in German: every pane fits the
// window at its minimum and default sizes without scrolling sideways,
// symbols are drawn, icon-only buttons say what they do,
// destructive buttons look alike, menu buttons keep their arrow clear of
// their text, and a picture of every pane is kept.
// test-timeout: 120
// test-libs: App

#include "SettingsModelTestData.h"
#include "TestEnvironment.h"
#include "TextContrast.h"
#include "WidgetLook.h"

#include "AppUI/Panes/HistoryChart.h"
#include "AppUI/Panes/HistoryPane.h"
#include "AppUI/Settings/SettingsNavigation.h"
#include "AppUI/Settings/SettingsWindow.h"
#include "AppUI/Widgets/DisclosureGroup.h"
#include "AppUI/Widgets/ElidedLabel.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Widgets/WrappingCheckBox.h"
#include "MenuBarUI/MenuBarLayout.h"
#include "Platform/Gui/DesktopAppearance.h"
#include "UsageCore/Json.h"
#include "UsageCore/MetricID.h"
#include "UsageEngine/HistoryStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAccessible>
#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QScopeGuard>
#include <QTranslator>

using namespace SettingsModelTestData;
using AppUI::SettingsPane;
using UsageCore::ProviderID;
namespace Panes = AppUI::SettingsPanes;

namespace {

// Fixed ids let the accounts, the menu bar references, the snapshots and the history samples all
// refer to the same five accounts.
const QString claudeA = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString claudeB = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString claudeC = QStringLiteral("33333333-3333-4333-8333-333333333333");
const QString codexA = QStringLiteral("44444444-4444-4444-8444-444444444444");
const QString codexB = QStringLiteral("55555555-5555-4555-8555-555555555555");

// Long addresses and names put the layout under strain. Three accounts have a second text and two
// have none, so both forms of a row appear. fillClaudeCode() counts on there being exactly three
// Claude accounts.
UsageEngine::AccountList fiveAccounts()
{
    return {
        account(claudeA, ProviderID::claude, QStringLiteral("maximilian.oberhuber-schwarzenegger@research-lab.example.com"),
                QStringLiteral("Research group shared subscription")),
        account(claudeB, ProviderID::claude, QStringLiteral("personal.account.with.a.long.address@example.org")),
        account(claudeC, ProviderID::claude, QStringLiteral("third.claude.account@example.net"),
                QStringLiteral("Weekend side projects and experiments")),
        account(codexA, ProviderID::codex, QStringLiteral("engineering-team-codex-seat-number-seven@company.example")),
        account(codexB, ProviderID::codex, QStringLiteral("codex.second@example.com"), QStringLiteral("Evenings")),
    };
}

// Two plain limits and two per-model ones. Both the snapshots and the history are made from this
// list, so a metric added here shows up in both.
QList<UsageCore::MetricReading> claudeReadings()
{
    return {reading(QStringLiteral("claude.session"), 42), reading(QStringLiteral("claude.weekly"), 64),
            reading(QStringLiteral("claude.weekly.model:opus"), 12, false, QStringLiteral("Opus")),
            reading(QStringLiteral("claude.weekly.model:sonnet"), 33, false, QStringLiteral("Sonnet"))};
}

QList<UsageCore::MetricReading> codexReadings()
{
    return {reading(QStringLiteral("codex.session"), 20), reading(QStringLiteral("codex.weekly"), 80)};
}

// Item 1 shows every limit of the first three accounts; item 2 one Codex limit.
MenuBarUI::MenuBarLayout crowdedLayout()
{
    // The first item gets two references for each of the three Claude accounts, six in all, which
    // makes its row as crowded as the tests need.
    MenuBarUI::MenuBarItem first;
    first.id = MenuBarUI::MenuBarItem::newId();
    for (const QString &id : {claudeA, claudeB, claudeC}) {
        first.refs.append(ref(id, QStringLiteral("claude.session")));
        first.refs.append(ref(id, QStringLiteral("claude.weekly")));
    }
    MenuBarUI::MenuBarItem second;
    second.id = MenuBarUI::MenuBarItem::newId();
    second.refs.append(ref(codexA, QStringLiteral("codex.session")));
    // The second item takes another style, so that the menu bar pane has to show two differently
    // set items.
    second.style = MenuBarUI::MenuBarStyle::bar;
    return MenuBarUI::MenuBarLayout({first, second}, MenuBarUI::MenuBarAppearance{});
}

// A week of readings of every account's limits, every three hours.
void writeWeekOfHistory(const QString &path, const UsageEngine::AccountList &accounts)
{
    QFile file(path);
    // If the file can't be opened, no history is written and the caller isn't told. The chart
    // tests would then fail later, for want of marks or data.
    if (!file.open(QIODevice::WriteOnly))
        return;
    // A fixed instant keeps the samples identical from run to run, whatever the clock says.
    const double now = 1741000000;
    int seed = 0;
    for (const UsageEngine::Account &account : accounts) {
        const QList<UsageCore::MetricReading> readings =
            account.provider == ProviderID::claude ? claudeReadings() : codexReadings();
        for (const UsageCore::MetricReading &r : readings) {
            // Each series gets its own seed, so the lines differ. Three Claude accounts with four
            // metrics and two Codex accounts with two make 16 series.
            ++seed;
            // Counts down, so that samples are written oldest first. 56 steps of three hours are
            // 168 hours, a full week, and with both ends included each series has 57 samples.
            for (int step = 56; step >= 0; --step) {
                UsageEngine::UsageSample sample;
                sample.account = account.id;
                sample.metric = r.metric;
                sample.date = now - step * 3 * 3600.0;
                // Gives a repeatable sawtooth from 0 to 99. With seed 1 the first sample is 7, the
                // next 7 + 4 = 11, and the last (7 + 56 * 4) % 100 = 31.
                sample.usedPercent = double((seed * 7 + (56 - step) * (seed + 3)) % 100);
                // One compact JSON object per line; the line break must be added here.
                file.write(UsageCore::Json::compact(sample.toJson()) + "\n");
            }
        }
    }
}

// A complete settings window on the five accounts, ready for one test. The order of the members
// matters: they are destroyed from last to first, so the window goes before the navigation and the
// history it uses, and the fixture with the model goes last.
struct Window {
    Fixture fixture{fiveAccounts(), crowdedLayout()};
    QTemporaryDir historyDir;
    std::unique_ptr<UsageEngine::HistoryStore> history;
    AppUI::SettingsNavigation navigation;
    std::unique_ptr<AppUI::SettingsWindow> window;

    Window()
    {
        UsageEngine::SnapshotMap snapshots;
        for (const UsageEngine::Account &account : fixture.store->accounts())
            snapshots.insert(account.id, snapshot(account, account.provider == ProviderID::claude ? claudeReadings()
                                                                                                : codexReadings()));
        // Snapshots must be in the store before the window is built, so that the panes find
        // current readings when they first appear.
        fixture.store->setSnapshots(snapshots);
        const QString historyPath = historyDir.filePath(QStringLiteral("history.jsonl"));
        writeWeekOfHistory(historyPath, fixture.store->accounts());
        history = std::make_unique<UsageEngine::HistoryStore>(historyPath, 1e12);
        // The model gets a plain pointer while this struct keeps ownership, so the destructor has
        // to clear it.
        fixture.model->history = history.get();
        AppUI::SettingsModel *m = fixture.model.get();
        // Feeds each change straight back into the model, taking the place of an application that
        // would store it. Without this, a clicked toggle wouldn't show up in settings(), which
        // wrappedCheckBoxStaysOneControl() reads.
        fixture.model->onSettingsChange = [m](const UsageEngine::AppSettings &s) { m->setSettings(s); };
        // Unlike the tests with counting pages, this passes the application's own pane factory, so
        // real layouts are measured.
        window = std::make_unique<AppUI::SettingsWindow>(fixture.model.get(), &navigation,
                                                         AppUI::SettingsPaneFactories::build);
        window->resize(AppUI::SettingsWindow::defaultWidth, AppUI::SettingsWindow::defaultHeight);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // The window goes first, while the history still exists for its panes. Then the model's
    // pointer is cleared, because the history is destroyed before the fixture that owns the model.
    ~Window()
    {
        window.reset();
        fixture.model->history = nullptr;
    }

    // Switches through the navigation, as the application does, then brings the pane into its
    // fullest state: history loaded, launchers added, groups opened. Returns the pane's widget,
    // which belongs to the window and is only good until another pane is shown.
    QWidget *show(SettingsPane pane)
    {
        navigation.setPane(pane);
        QCoreApplication::processEvents();
        QWidget *widget = window->currentPaneWidget();
        if (auto *historyPane = qobject_cast<AppUI::HistoryPane *>(widget)) {
            // Waits up to 5 seconds for the series and up to half a second for the samples. The
            // results are ignored on purpose of this helper's contract: a signal that came earlier
            // only costs the wait, and the caller checks what it needs.
            QSignalSpy loaded(historyPane, &AppUI::HistoryPane::seriesLoaded);
            loaded.wait(5000);
            QSignalSpy samples(historyPane, &AppUI::HistoryPane::samplesLoaded);
            samples.wait(500);
        }
        if (pane == SettingsPane::claudeCode)
            fillClaudeCode(widget);
        // Disclosed content counts too.
        const auto groups = window->currentPaneWidget()->findChildren<AppUI::DisclosureGroup *>();
        for (AppUI::DisclosureGroup *group : groups)
            group->setOpen(true);
        // Opening groups changes heights, so the layout has to run again before anyone measures
        // it.
        settle();
        return window->currentPaneWidget();
    }

    // Launchers for the Claude accounts and two auto-start times, so every
    // row kind of the pane is on screen.
    void fillClaudeCode(QWidget *pane)
    {
        // One round for each Claude account. Each round searches again, because a click may
        // rebuild the rows, and clicks just the first usable button before leaving the inner loop.
        for (int i = 0; i < 3; ++i) {
            const auto buttons = pane->findChildren<QPushButton *>(QStringLiteral("addLauncherButton"));
            for (QPushButton *button : buttons) {
                // Visibility is asked relative to the pane, so the answer doesn't depend on
                // whether the window itself is on screen.
                if (button->isVisibleTo(pane) && button->isEnabled()) {
                    button->click();
                    QCoreApplication::processEvents();
                    break;
                }
            }
        }
        // Clicked only when off; a click on a toggle that is already on would switch auto-start
        // off and leave no time rows to show.
        if (auto *toggle = pane->findChild<QCheckBox *>(QStringLiteral("autoStartToggle")); toggle && !toggle->isChecked())
            toggle->click();
        QCoreApplication::processEvents();
        // Looked up after the toggle's events have run, since switching it on may change what the
        // pane contains.
        if (auto *add = pane->findChild<QPushButton *>(QStringLiteral("addAutoStartTimeButton")))
            add->click();
        QCoreApplication::processEvents();
    }

    // Resizing only starts a new layout; settling makes the geometry final, so callers can measure
    // right away.
    void resize(int width, int height)
    {
        window->resize(width, height);
        settle();
    }

    // Three rounds, because one layout pass can post another, as when wrapped text changes its
    // height. The short waits also let timers fire, at a cost of about 30 ms a call.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
    }
};

// Labels that elide their text although their row leaves room to the right
// of everything in it, as "objectName: shown text".
QStringList elidedWithRoomLeft(QWidget *root)
{
    QStringList found;
    const auto labels = root->findChildren<AppUI::ElidedLabel *>();
    for (AppUI::ElidedLabel *label : labels) {
        // Skips hidden labels and those whose whole text is shown; only a shortened text can be a
        // fault.
        if (!label->isVisibleTo(root) || label->shownText() == label->text())
            continue;
        QWidget *row = label->parentWidget();
        // Finds the right edge of the widest-reaching visible child, the label itself included.
        // Only direct children count, as their geometry is in the row's coordinates.
        int right = 0;
        for (QWidget *sibling : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (sibling->isVisibleTo(row))
                right = std::max(right, sibling->geometry().right());
        }
        // Allows 8 pixels for rounding and margins. If the row's contents end at 500, children
        // ending at 480 leave the label reported, while children ending at 495 do not.
        if (right < row->contentsRect().right() - 8)
            found.append(label->objectName() + QStringLiteral(": ") + label->shownText());
    }
    return found;
}

// Maps the names in the test rows to palettes. "light" has no branch of its own: it is what any
// other name falls back to, so a misspelt name would silently test the light palette.
QPalette paletteNamed(const QString &name)
{
    if (name == QStringLiteral("dark"))
        return TextContrast::dark();
    if (name == QStringLiteral("highContrast"))
        return TextContrast::highContrast();
    if (name == QStringLiteral("desktopDark"))
        return Platform::DesktopAppearance::darkPalette();
    return TextContrast::light();
}

QString paneName(SettingsPane pane)
{
    return Panes::rawValue(pane);
}

// The columns of `image` where it differs from `other`.
QPair<int, int> changedColumns(const QImage &image, const QImage &other)
{
    // Both stay at -1 when the images are equal, which callers use to tell that nothing was drawn.
    // If only columns 4 and 9 differ the result is {4, 9}, whatever lies between. The images must
    // have the same size, as the loops run over the first one alone.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != other.pixel(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                // One differing pixel settles a column, so the rest of it needn't be compared.
                break;
            }
        }
    }
    return {first, last};
}

// Paints the button over solid white, so that two renderings differ only by what the button itself
// draws.
QImage render(QToolButton *button)
{
    QImage image(button->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    button->render(&image);
    return image;
}

} // namespace

// Each test builds its own Window, so clicks and added rows don't carry over to the next.
// Translator, locale and palette belong to the whole process, so the tests that change them put
// them back through scope guards, which also run when a check fails and returns early.
class TestSettingsWindowLook : public QObject {
    Q_OBJECT

private:
    // Loaded once for all tests, but installed only by those that want German. Removing it when it
    // isn't installed does no harm, so the guards needn't ask.
    QTranslator m_german;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_german.load(QStringLiteral(":/i18n/tallybird_de.qm")));
        // A symbol the resources lack is a failure wherever it is asked for.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("No image for the symbol")));
    }

    void panes_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("language");
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("de")}) {
            // Two languages times the list of panes, with tags such as "menuBar-de".
            for (SettingsPane pane : Panes::allCases())
                QTest::newRow(qPrintable(paneName(pane) + u'-' + language)) << int(pane) << language;
        }
    }

    // No pane needs a horizontal scroll bar, at the minimum size nor at the
    // default one, in either language, and no label is cut short while its
    // row has room left; a picture of each is kept at both sizes.
    void panes()
    {
        QFETCH(int, pane);
        QFETCH(QString, language);
        const bool german = language == QStringLiteral("de");
        // Installed before the window is built, so that the panes are created with German texts.
        if (german)
            QCoreApplication::installTranslator(&m_german);
        // Declared before the window, so it runs after the window is destroyed; no language change
        // reaches the panes while they are open.
        const auto english = qScopeGuard([this] { QCoreApplication::removeTranslator(&m_german); });
        Window w;
        const SettingsPane shown = SettingsPane(pane);
        w.show(shown);
        const QList<QSize> sizes{
            QSize(AppUI::SettingsWindow::minimumWidth, AppUI::SettingsWindow::minimumHeight),
            QSize(AppUI::SettingsWindow::defaultWidth, AppUI::SettingsWindow::defaultHeight)};
        for (const QSize &size : sizes) {
            // The same window takes both sizes in turn, the smaller first, so growing back to the
            // default is tested too.
            w.resize(size.width(), size.height());
            QWidget *widget = w.window->currentPaneWidget();
            QVERIFY(widget);
            const QString file = TestEnvironment::outputFolder()
                                 + QStringLiteral("/settings-%1%2-%3x%4.png")
                                       .arg(paneName(shown), german ? QStringLiteral("-de") : QString())
                                       .arg(size.width())
                                       .arg(size.height());
            // The picture is saved before the checks, so a failing layout can be looked at. For
            // the German menu bar pane at 680 by 480 the name is
            // "settings-menuBar-de-680x480.png".
            QVERIFY(w.window->grab().save(file));
            // The window's picture holds only the visible part of a scrolling pane. This saves the
            // full content beside it, with ".png" (four characters) cut off and "-whole.png" put
            // in its place.
            if (auto *scroll = widget->findChild<QScrollArea *>())
                QVERIFY(scroll->widget()->grab().save(file.chopped(4) + QStringLiteral("-whole.png")));
            QVERIFY2(widget->mapTo(w.window.get(), QPoint(widget->width(), 0)).x() <= w.window->width(),
                     "the pane reaches past the window");
            // Gathered before the scroll bar check, so that its message can name the widgets that
            // force the pane to scroll.
            const QStringList past = WidgetLook::overflowing(widget);
            if (auto *scroll = widget->findChild<QScrollArea *>()) {
                // A maximum of 0 means the content is no wider than the viewport, whether or not a
                // scroll bar is drawn.
                QVERIFY2(scroll->horizontalScrollBar()->maximum() == 0,
                         qPrintable(QStringLiteral("%1 scrolls sideways by %2 px at %3x%4: %5")
                                        .arg(paneName(shown))
                                        .arg(scroll->horizontalScrollBar()->maximum())
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(past.join(QStringLiteral("; ")))));
            }
            // Needed besides the scroll check: a widget can run out of its parent without making
            // the scroll area wider, and a pane may have no scroll area.
            QVERIFY2(past.isEmpty(), qPrintable(past.join(QStringLiteral("; "))));
            const QStringList cut = elidedWithRoomLeft(widget);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        }
    }

    // Every text of every pane reads at 4.5:1 or better (3:1 when large) on
    // light, dark and high-contrast palettes and on the dark palette taken
    // for a dark desktop, also when the palette changes while the pane is
    // shown.
    void textReadsOnEveryPalette_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("palette");
        const QList<QPair<QString, QString>> palettes{{QStringLiteral("light"), QStringLiteral("light")},
                                                      {QStringLiteral("dark"), QStringLiteral("dark")},
                                                      {QStringLiteral("highContrast"), QStringLiteral("highContrast")},
                                                      {QStringLiteral("desktopDark"), QStringLiteral("desktopDark")},
                                                      {QStringLiteral("light"), QStringLiteral("dark")}};
        // Four pairs stay on one palette and the fifth changes from light to dark while the pane
        // is open. Tags read "general-dark" or "general-light-then-dark".
        for (const auto &[start, end] : palettes) {
            for (SettingsPane pane : Panes::allCases()) {
                const QString tag = paneName(pane) + u'-' + (start == end ? end : start + QStringLiteral("-then-") + end);
                QTest::newRow(qPrintable(tag)) << int(pane) << start << end;
            }
        }
    }
    void textReadsOnEveryPalette()
    {
        QFETCH(int, pane);
        QFETCH(QString, start);
        QFETCH(QString, palette);
        const QPalette original = QApplication::palette();
        // The palette belongs to the whole application. The guard is set before the first change
        // and runs after the window is gone, so later tests start from the original.
        const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
        QApplication::setPalette(paletteNamed(start));
        Window w;
        w.show(SettingsPane(pane));
        // A second palette is set only for the changing pair, and needs settling so that the
        // widgets pick up their new colours before they are measured.
        if (palette != start) {
            QApplication::setPalette(paletteNamed(palette));
            Window::settle();
        }
        int checked = 0;
        // Covers the whole window, so the sidebar and the pane's title are checked along with the
        // pane. The count of texts looked at comes back through `checked`.
        QStringList faint = TextContrast::tooFaint(w.window.get(), {}, &checked);
        // The chart's axis labels, on the pane's background.
        if (auto *chart = w.window->findChild<AppUI::HistoryChart *>(); chart && chart->isVisible()) {
            const QColor background = chart->palette().color(QPalette::Window);
            const auto axes = chart->chart()->axes();
            QVERIFY(!axes.isEmpty());
            for (QAbstractAxis *axis : axes) {
                const QColor ink = TextContrast::over(axis->labelsColor(), background);
                // The stricter limit holds for these labels whatever their size; the 3:1 allowed
                // for large text isn't applied here.
                if (TextContrast::ratio(ink, background) < 4.5)
                    faint.append(QStringLiteral("axis labels %1 on %2").arg(ink.name(), background.name()));
            }
        }
        QVERIFY(w.window->grab().save(TestEnvironment::outputFolder()
                                      + QStringLiteral("/settings-contrast-%1.png").arg(QLatin1String(QTest::currentDataTag()))));
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
        // Without this, a pane in which no text was found would pass with an empty list of faults.
        QVERIFY(checked > 3);
    }

    // The History chart's day and hour labels are drawn whole, never cut
    // ("12. D…"), in English and in German (with German dates), at the
    // window's minimum and default sizes and in every range: the axis takes
    // fewer marks where the labels would not fit.
    void chartLabelsShowWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QSize>("size");
        const QList<QSize> sizes{
            QSize(AppUI::SettingsWindow::minimumWidth, AppUI::SettingsWindow::minimumHeight),
            QSize(AppUI::SettingsWindow::defaultWidth, AppUI::SettingsWindow::defaultHeight)};
        for (const char *language : {"en", "de"}) {
            for (const char *range : {"day", "week", "month", "quarter"}) {
                // Two languages, four ranges and two sizes give 16 rows, with tags such as
                // "de-week-680x480".
                for (const QSize &size : sizes)
                    QTest::addRow("%s-%s-%dx%d", language, range, size.width(), size.height())
                        << QString::fromLatin1(language) << QString::fromLatin1(range) << size;
            }
        }
    }
    void chartLabelsShowWhole()
    {
        QFETCH(QString, language);
        QFETCH(QString, range);
        QFETCH(QSize, size);
        const bool german = language == QStringLiteral("de");
        // A default-constructed QLocale is the current default, so this copy is what the guard
        // puts back.
        const QLocale locale;
        const auto restore = qScopeGuard([this, locale] {
            QCoreApplication::removeTranslator(&m_german);
            QLocale::setDefault(locale);
        });
        if (german) {
            QCoreApplication::installTranslator(&m_german);
            // The translator changes texts but not how dates are written; that follows the default
            // locale. Both are set before the window exists, so the chart never starts with
            // English dates.
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        }
        Window w;
        QWidget *pane = w.show(SettingsPane::history);
        // Resized after the history has loaded, so the axis has to choose its marks again for the
        // new width.
        w.resize(size.width(), size.height());
        auto *historyPane = qobject_cast<AppUI::HistoryPane *>(pane);
        QVERIFY(historyPane);
        auto *button = pane->findChild<QToolButton *>(QStringLiteral("historyRange_") + range);
        QVERIFY(button);
        // A range that is already checked needs no click, and waiting for it to load could run
        // into the timeout. The spy is created before the click so that a quick answer isn't
        // missed.
        if (!button->isChecked()) {
            QSignalSpy loaded(historyPane, &AppUI::HistoryPane::samplesLoaded);
            button->click();
            QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 5000);
        }
        Window::settle();
        auto *chart = pane->findChild<AppUI::HistoryChart *>();
        QVERIFY(chart && chart->isVisible() && chart->chart());
        QStringList marks;
        // These labels are what the axis means to show. They are compared below with the text
        // items actually in the chart's scene, where shortened text would appear.
        for (const AppUI::HistoryTimeAxis::Tick &tick : chart->timeAxis().ticks)
            marks.append(tick.label);
        QVERIFY(!marks.isEmpty());
        // The text the chart draws for each mark (no-break spaces as plain
        // ones), and any text it cut.
        QStringList drawn;
        for (QGraphicsItem *item : chart->chartView()->scene()->items()) {
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
                drawn.append(text->toPlainText().replace(QChar(0x00A0), u' '));
        }
        // Lists the intended and the drawn labels together, so that a failure shows at a glance
        // which mark was lost or cut.
        const QString where = marks.join(u'|') + QStringLiteral(" drawn as ") + drawn.join(u'|');
        // Taken by value because replace() changes the string in place. Both the ordinary and the
        // narrow no-break space become plain spaces, to match the drawn texts.
        for (QString mark : marks)
            QVERIFY2(drawn.contains(mark.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ')), qPrintable(where));
        // A cut text may end in three dots or in the single ellipsis character, so both are looked
        // for.
        for (const QString &text : std::as_const(drawn))
            QVERIFY2(!text.endsWith(QStringLiteral("...")) && !text.endsWith(QChar(0x2026)), qPrintable(where));
        QVERIFY(w.window->grab().save(TestEnvironment::outputFolder()
                                   + QStringLiteral("/settings-history-chart-%1-%2-%3x%4.png")
                                         .arg(range, language)
                                         .arg(size.width())
                                         .arg(size.height())));
    }

    // A check box whose title wraps stays one control: a click on its
    // second line and the space bar both toggle it, and it reads its whole
    // title to assistive technology.
    void wrappedCheckBoxStaysOneControl()
    {
        // The German title at the minimum width is what makes this check box wrap; the line count
        // is checked below before anything relies on it.
        QCoreApplication::installTranslator(&m_german);
        const auto english = qScopeGuard([this] { QCoreApplication::removeTranslator(&m_german); });
        Window w;
        QWidget *pane = w.show(SettingsPane::notifications);
        w.resize(AppUI::SettingsWindow::minimumWidth, AppUI::SettingsWindow::minimumHeight);
        auto *reset = pane->findChild<AppUI::WrappingCheckBox *>(QStringLiteral("notifiesResetToggle"));
        QVERIFY(reset);
        QVERIFY2(reset->lineCount() >= 2, qPrintable(reset->text()));
        QVERIFY(reset->height() >= 2 * reset->fontMetrics().height());
        // Remembered instead of assumed, so the test holds whatever the default is: the click must
        // invert the value and the space bar must bring it back.
        const bool before = w.fixture.model->settings().alerts.notifiesReset;
        // The second line, away from the box.
        QTest::mouseClick(reset, Qt::LeftButton, {}, QPoint(reset->width() / 3, reset->height() - 4));
        QCOMPARE(w.fixture.model->settings().alerts.notifiesReset, !before);
        // Model and box are compared separately, since either could change without the other.
        QCOMPARE(reset->isChecked(), !before);
        reset->setFocus();
        QTest::keyClick(reset, Qt::Key_Space);
        QCOMPARE(w.fixture.model->settings().alerts.notifiesReset, before);
        // Masked because the policy may hold more than tab focus, such as click focus as well.
        QCOMPARE(reset->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(reset);
        QVERIFY(access);
        QCOMPARE(access->role(), QAccessible::CheckBox);
        QCOMPARE(access->text(QAccessible::Name), reset->text());
    }

    void sidebarRowsHaveIcons()
    {
        Window w;
        QListWidget *sidebar = w.window->sidebar();
        QCOMPARE(sidebar->count(), Panes::allCases().size());
        for (int row = 0; row < sidebar->count(); ++row) {
            const QIcon icon = sidebar->item(row)->icon();
            QVERIFY2(!icon.isNull(), qPrintable(sidebar->item(row)->text()));
            // An icon can be non-null and still paint nothing, so the test looks for at least one
            // pixel that isn't fully transparent.
            const QImage image = icon.pixmap(16, 16).toImage();
            bool drawn = false;
            for (int y = 0; y < image.height() && !drawn; ++y)
                for (int x = 0; x < image.width() && !drawn; ++x)
                    drawn = qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(drawn, qPrintable(sidebar->item(row)->text()));
        }
    }

    // A button that shows only a symbol has a tool tip and an accessible
    // name, and shows no stand-in glyph.
    void iconOnlyButtonsSayWhatTheyDo()
    {
        // One window goes through all panes, so every change also passes through the ordinary
        // leaving of the previous pane.
        Window w;
        int seen = 0;
        for (SettingsPane pane : Panes::allCases()) {
            QWidget *widget = w.show(pane);
            const auto buttons = widget->findChildren<QToolButton *>();
            for (QToolButton *button : buttons) {
                // The "symbol" property marks the buttons that are drawn from a symbol; other tool
                // buttons aren't held to these rules.
                if (!button->property("symbol").isValid())
                    continue;
                ++seen;
                const QString where = paneName(pane) + u'/' + button->objectName();
                QVERIFY2(!button->icon().isNull(), qPrintable(where));
                // A button may keep a text as long as its style hides it.
                QVERIFY2(button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly,
                         qPrintable(where));
                QVERIFY2(!button->toolTip().isEmpty(), qPrintable(where));
                QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(where));
            }
            const auto labels = widget->findChildren<QLabel *>();
            for (QLabel *label : labels)
                QVERIFY2(label->text() != QStringLiteral("\u2022"), qPrintable(paneName(pane) + u'/' + label->objectName()));
        }
        // Guards against passing on nothing, should the property be renamed or the panes stop
        // creating such buttons.
        QVERIFY(seen >= 5);
    }

    void aboutShowsTheAppIcon()
    {
        Window w;
        QWidget *widget = w.show(SettingsPane::about);
        auto *icon = widget->findChild<QLabel *>(QStringLiteral("appIcon"));
        QVERIFY(icon);
        const QImage image = icon->pixmap().toImage();
        QVERIFY(!image.isNull());
        // More than half of the pixels must be fully opaque, which a missing or nearly empty
        // picture can't reach. For a 64 by 64 image that is more than 2048 of 4096.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
        QVERIFY(opaque > image.width() * image.height() / 2);
    }

    // "Remove" and "Sign Out…" are drawn in the same red wherever they are
    // (the shade of red that reads on a button).
    void destructiveButtonsLookAlike_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("name");
        QTest::newRow("menu bar item") << int(SettingsPane::menuBar) << "removeButton";
        QTest::newRow("launcher") << int(SettingsPane::claudeCode) << "removeLauncherButton";
    }
    void destructiveButtonsLookAlike()
    {
        QFETCH(int, pane);
        QFETCH(QString, name);
        Window w;
        QWidget *widget = w.show(SettingsPane(pane));
        const auto buttons = widget->findChildren<QAbstractButton *>(name);
        // An empty list would skip the loop below and pass. The launcher row relies on show()
        // having added launchers first.
        QVERIFY(!buttons.isEmpty());
        for (QAbstractButton *button : buttons) {
            QVERIFY(button->property("destructive").toBool());
            // The expected red is worked out for the button's parent and the Button role, because
            // the shade depends on the background it must be read on.
            QCOMPARE(button->palette().color(QPalette::ButtonText),
                     AppUI::Palette::text(AppUI::Palette::Color::red, *button->parentWidget(), 1.0, QPalette::Button));
            // Disabled buttons keep their text at 40 percent opacity. The literal is a float
            // because alphaF() returns one in Qt 6 and QCOMPARE wants matching types.
            QCOMPARE(button->palette().color(QPalette::Disabled, QPalette::ButtonText).alphaF(), 0.4f);
        }
    }

    void signOutActionIsDestructive()
    {
        Window w;
        QWidget *widget = w.show(SettingsPane::accounts);
        auto *actions = widget->findChild<QToolButton *>(QStringLiteral("actionsButton"));
        QVERIFY(actions);
        QMenu *menu = actions->menu();
        QVERIFY(menu);
        // Sent by hand so that the menu fills itself without being opened, which lets the action
        // be examined first.
        Q_EMIT menu->aboutToShow();
        // This pointer must not be used after popup(), which fills the menu anew; the action is
        // looked up again there.
        QAction *signOut = menu->findChild<QAction *>(QStringLiteral("signOutAction"));
        QVERIFY(signOut);
        QVERIFY(signOut->property("destructive").toBool());
        // Drawn in red: the menu's own picture holds red text.
        menu->popup(actions->mapToGlobal(QPoint(0, actions->height())));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // The menu is rebuilt as it opens.
        signOut = menu->findChild<QAction *>(QStringLiteral("signOutAction"));
        QVERIFY(signOut);
        // The row's rectangle limits the picture to this one action, so red elsewhere in the menu
        // can't count.
        const QRect row = menu->actionGeometry(signOut);
        QVERIFY(!row.isEmpty());
        const QImage picture = menu->grab(row).toImage();
        menu->grab().save(TestEnvironment::outputFolder() + QStringLiteral("/account-actions-menu.png"));
        menu->hide();
        // Used only in the failure message. The pixels are judged by how red they are, since
        // smoothing at the edges of letters blends the exact colour with the background.
        const QColor red = AppUI::Palette::resolve(AppUI::Palette::Color::red, *menu);
        int reddish = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // Red has to exceed both other channels by more than 60. A pixel of (200, 40, 30)
                // counts with 160, while any grey gives 0.
                if (c.red() - std::max(c.green(), c.blue()) > 60)
                    ++reddish;
            }
        // A few stray pixels aren't enough; more than five must be clearly red.
        QVERIFY2(reddish > 5, qPrintable(red.name()));
    }

    // The arrow of a menu button stands clear of its last letter.
    void menuButtonArrowsClearOfText_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("name");
        QTest::newRow("Add Menu Bar Item") << int(SettingsPane::menuBar) << "addItemButton";
        QTest::newRow("Export") << int(SettingsPane::history) << "exportButton";
    }
    void menuButtonArrowsClearOfText()
    {
        QFETCH(int, pane);
        QFETCH(QString, name);
        Window w;
        QWidget *widget = w.show(SettingsPane(pane));
        auto *button = widget->findChild<QToolButton *>(name);
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QVERIFY(button->menu());
        const QString text = button->text();
        // Kept so that it can be put back: QToolButton doesn't own a menu given to setMenu(), so
        // taking it off doesn't delete it.
        QMenu *menu = button->menu();
        // Three pictures at the button's own size: as shown, without its
        // text, and without text or menu. What the text adds and what the
        // menu's arrow adds must not share a column.
        const QImage full = render(button);
        button->setText(QString());
        const QImage arrowOnly = render(button);
        button->setMenu(nullptr);
        const QImage bare = render(button);
        // Menu and text are restored before any check can return early.
        button->setMenu(menu);
        button->setText(text);
        const auto textColumns = changedColumns(full, arrowOnly);
        // Each pair differs in one thing only: the first in the text, the second in the arrow. The
        // gap between them must exceed 4 pixels, so a text ending at column 80 needs an arrow
        // starting at 85 or later.
        const auto arrowColumns = changedColumns(arrowOnly, bare);
        // A first column of -1 means the two pictures were equal. Without this check a missing
        // text or arrow would make the distance below meaningless.
        QVERIFY2(textColumns.first >= 0 && arrowColumns.first >= 0, "nothing drawn");
        // A clear gap, not the arrow touching the last letter.
        QVERIFY2(arrowColumns.first - textColumns.second > 4,
                 qPrintable(QStringLiteral("text ends at %1, arrow starts at %2")
                                .arg(textColumns.second)
                                .arg(arrowColumns.first)));
        full.save(TestEnvironment::outputFolder() + QStringLiteral("/menu-button-%1.png").arg(name));
    }

    void launcherCommandFieldIsLabelled()
    {
        Window w;
        QWidget *widget = w.show(SettingsPane::claudeCode);
        const auto fields = widget->findChildren<QWidget *>(QStringLiteral("launcherCommandField"));
        QVERIFY(!fields.isEmpty());
        for (QWidget *field : fields) {
            // Searched within the field's own row, so that with several launchers each field is
            // matched with its own label.
            auto *label = field->parentWidget()->findChild<QLabel *>(QStringLiteral("launcherCommandLabel"));
            QVERIFY(label);
            QVERIFY(label->isVisible());
            QCOMPARE(label->text(), QStringLiteral("Command"));
            // The buddy ties the label to the field itself: a mnemonic in the label moves the
            // focus there, which mere closeness on screen wouldn't do.
            QCOMPARE(label->buddy(), field);
        }
    }
};

QTEST_MAIN(TestSettingsWindowLook)
#include "tst_SettingsWindowLook.moc"
