// test-timeout: 120
#include "RootHarness.h"

#include "ClaudeCodeIntegration/Statusline.h"
#include "AppUI/Popover/PopoverController.h"
#include "MenuBarUI/MenuBarLayout.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QSignalSpy>

using Endpoint = FakeProvider::Endpoint;

class CompositionRootTest : public QObject {
    Q_OBJECT
private:
    static void clearDataFolder() { QDir(RootHarness::dataFolder()).removeRecursively(); }
    static QByteArray read(const QString &name)
    {
        QFile file(RootHarness::file(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(RootHarness::dataFolder());
        QFile file(RootHarness::file(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A Claude Code state whose status line is installed in one folder.
    static ClaudeCodeIntegration::ClaudeCodeState installedStatusline()
    {
        ClaudeCodeIntegration::ClaudeCodeState state;
        state.statuslineInstalls.append({QStringLiteral("/home/ada/.claude"), std::nullopt});
        return state;
    }

private Q_SLOTS:
    void init() { clearDataFolder(); }

    void freshHomeWritesNothingUntilSomethingChanges()
    {
        RootHarness rig;
        auto *root = rig.build();
        QCOMPARE(root->store()->accounts().size(), 0);
        QVERIFY(root->layout().items.isEmpty());
        QCOMPARE(root->settings(), UsageEngine::AppSettings());
        QCOMPARE(root->settings().refreshInterval(), 300.0);
        QCOMPARE(root->engine()->interval(), 300.0);
        rig.startAndRunFirstPass();
        QTest::qWait(200);
        QVERIFY2(!QDir(RootHarness::dataFolder()).exists() || RootHarness::files().isEmpty(),
                 qPrintable(RootHarness::files().join(QLatin1Char(' '))));
        // Nothing to show: the logo stands in.
        QVERIFY(root->statusItems()->fallbackItem() != nullptr);
        QCOMPARE(rig.provider.server().requests().size(), 0);

        // The first change writes its document, and only that one.
        auto settings = root->settings();
        settings.setRefreshInterval(600);
        root->applySettings(settings);
        QCOMPARE(RootHarness::files(), QStringList{QStringLiteral("settings.json")});
        QCOMPARE(root->engine()->interval(), 600.0);
    }

    void seededAccountIsFetchedOnceAndDrawn()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        QCOMPARE(root->layout().allRefs(), App::CompositionRoot::defaultLayout({RootHarness::claude()}).allRefs());
        root->start();
        // Drawn at once, before any reading exists.
        QCOMPARE(rig.bar.items().size(), 1);
        QVERIFY(root->statusItems()->fallbackItem() == nullptr);
        QVERIFY(!rig.shownText().contains(QLatin1String("42")));
        QTRY_VERIFY(root->engine()->isRunning());
        // The engine started after the account was registered.
        QVERIFY(root->broker()->status(RootHarness::claude().id).has_value());
        rig.timeline.advance(0);

        QTRY_VERIFY2(rig.shownText().contains(QLatin1String("42%")), qPrintable(rig.shownText()));
        QCOMPARE(rig.usageRequests(), 1);
        QCOMPARE(root->store()->states().value(RootHarness::claude().id), UsageEngine::AccountState::ok());

        // A changed answer shows after the next timer pass.
        rig.provider.set(Endpoint::claudeUsage,
                         FakeProvider::answer(200, R"({"five_hour": {"utilization": 77, "resets_at": "2026-01-01T05:00:00Z"},
                                                      "seven_day": {"utilization": 20, "resets_at": "2026-01-05T00:00:00Z"}})"));
        rig.waitIdle();
        rig.clock->advance(300);
        rig.timeline.advance(300);
        QTRY_VERIFY2(rig.shownText().contains(QLatin1String("77%")), qPrintable(rig.shownText()));
        QCOMPARE(rig.usageRequests(), 2);
        // Status pages were asked for the provider in use only.
        QTRY_VERIFY(rig.provider.requests(Endpoint::claudeStatus).size() >= 1);
        QCOMPARE(rig.provider.requests(Endpoint::openAIStatus).size(), 0);
        // Fetching wrote only the history and the alert memory (77% passed
        // the 75% threshold).
        QTRY_COMPARE(RootHarness::files(), (QStringList{QStringLiteral("accounts.json"), QStringLiteral("alert-state.json"),
                                                        QStringLiteral("history.jsonl")}));
    }

    void statuslineCacheHoldsTheFourLines()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        root->claudeCodeChanged(installedStatusline());
        QVERIFY(QFile::exists(RootHarness::file(QStringLiteral("claude-code.json"))));
        rig.startAndRunFirstPass();
        QTRY_VERIFY(rig.shownText().contains(QLatin1String("42%")));
        const QString refsLine = ClaudeCodeIntegration::Statusline::line(
            *root->store(), root->layout().allRefs(), root->claudeCode().statusline, rig.clock->now());
        QVERIFY(refsLine.contains(QLatin1String("42%")));
        QTRY_COMPARE(read(QStringLiteral("statusline.txt")),
                     (QStringLiteral("1767225600\n") + refsLine + QStringLiteral("\n\n\n")).toUtf8());
        const QList<QByteArray> lines = read(QStringLiteral("statusline.txt")).split('\n');
        QCOMPARE(lines.size(), 5); // four lines, each ended by a line feed
        QCOMPARE(lines.last(), QByteArray());
    }

    void statuslineCacheIsWrittenOnlyWhenDue()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build(60000);
        root->start();
        const QString cache = root->statuslineCachePath();
        // Not installed anywhere: never written.
        QVERIFY(!QFile::exists(cache));

        root->claudeCodeChanged(installedStatusline());
        QVERIFY(QFile::exists(cache));
        const QByteArray first = read(QStringLiteral("statusline.txt"));
        QVERIFY(first.startsWith("1767225600\n"));

        // The same line within 300 s: not written again.
        rig.clock->advance(299);
        root->setLayout(root->layout());
        QCOMPARE(read(QStringLiteral("statusline.txt")), first);
        // After 300 s: written again with the new time.
        rig.clock->advance(1);
        root->setLayout(root->layout());
        QVERIFY(read(QStringLiteral("statusline.txt")).startsWith("1767225900\n"));

        // The model option changes the key: written at once.
        rig.clock->advance(10);
        auto state = root->claudeCode();
        state.statusline.showsModel = true;
        root->claudeCodeChanged(state);
        QVERIFY(read(QStringLiteral("statusline.txt")).startsWith("1767225910\n"));
        QVERIFY(read(QStringLiteral("statusline.txt")).endsWith("\nmodel\n\n"));

        // Any state change rewrites it, even with the same line.
        rig.clock->advance(10);
        root->claudeCodeChanged(root->claudeCode());
        QVERIFY(read(QStringLiteral("statusline.txt")).startsWith("1767225920\n"));
    }

    void corruptDocumentsStartWithDefaultsAndAreKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("settings") << QStringLiteral("settings.json");
        QTest::newRow("accounts") << QStringLiteral("accounts.json");
        QTest::newRow("layout") << QStringLiteral("menubar-layout.json");
    }
    void corruptDocumentsStartWithDefaultsAndAreKept()
    {
        QFETCH(QString, name);
        const QByteArray garbage = "{ \"data\" : [ not json";
        write(name, garbage);
        RootHarness rig;
        auto *root = rig.build();
        root->start();
        QCOMPARE(root->settings(), UsageEngine::AppSettings());
        QCOMPARE(root->store()->accounts().size(), 0);
        QVERIFY(root->layout().items.isEmpty());
        QVERIFY(!QFile::exists(RootHarness::file(name)));
        const QStringList kept = QDir(RootHarness::dataFolder()).entryList({name + QStringLiteral(".corrupt-*")});
        QCOMPARE(kept.size(), 1);
        QFile keptFile(RootHarness::file(kept.first()));
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), garbage);
    }

    void accountListWithOneBadAccountIsUnreadable()
    {
        write(QStringLiteral("accounts.json"),
              R"({"data" : [{"id" : "6f1c2a3b-0000-4000-8000-000000000001", "provider" : "claude", "label" : "a"}, 7], "version" : 1})");
        RootHarness rig;
        auto *root = rig.build();
        QCOMPARE(root->store()->accounts().size(), 0);
        QCOMPARE(QDir(RootHarness::dataFolder()).entryList({QStringLiteral("accounts.json.corrupt-*")}).size(), 1);
    }

    void defaultLayoutPutsEveryAccountInOneItem()
    {
        const auto layout = App::CompositionRoot::defaultLayout({RootHarness::claude(), RootHarness::codex()});
        QCOMPARE(layout.items.size(), 1);
        const auto refs = layout.items.first().refs;
        QCOMPARE(refs.size(), 4);
        QCOMPARE(refs.at(0).metric.rawValue, QStringLiteral("claude.session"));
        QCOMPARE(refs.at(1).metric.rawValue, QStringLiteral("claude.weekly"));
        QCOMPARE(refs.at(2).metric.rawValue, QStringLiteral("codex.session"));
        QCOMPARE(refs.at(3).metric.rawValue, QStringLiteral("codex.weekly"));
        QVERIFY(App::CompositionRoot::defaultLayout({}).items.isEmpty());
    }

    void networkBackAfterDownTriggersOnePass()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        rig.build();
        rig.startAndRunFirstPass();
        QTRY_COMPARE(rig.usageRequests(), 1);
        rig.waitIdle();
        QVERIFY(rig.network.isStarted());

        // Usable at start, and usable again: nothing.
        rig.network.change(true);
        rig.network.change(true);
        QTest::qWait(200);
        QCOMPARE(rig.usageRequests(), 1);

        // Down twice, then back: exactly one pass.
        rig.network.change(false);
        rig.network.change(false);
        QTest::qWait(100);
        QCOMPARE(rig.usageRequests(), 1);
        rig.network.change(true);
        QTRY_COMPARE(rig.usageRequests(), 2);
        rig.waitIdle();
        rig.network.change(true);
        QTest::qWait(300);
        QCOMPARE(rig.usageRequests(), 2);
    }

    void wakeTriggersOnePass()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        rig.build();
        rig.startAndRunFirstPass();
        QTRY_COMPARE(rig.usageRequests(), 1);
        rig.waitIdle();
        QVERIFY(rig.wake.isStarted());
        rig.wake.wake();
        QTRY_COMPARE(rig.usageRequests(), 2);
        QTest::qWait(300);
        QCOMPARE(rig.usageRequests(), 2);
    }

    void redrawTimerRedrawsWithoutFetching()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build(50);
        QCOMPARE(root->redrawTimer(), nullptr);
        rig.startAndRunFirstPass();
        QTRY_VERIFY(rig.shownText().contains(QLatin1String("42%")));
        rig.waitIdle();
        QCOMPARE(root->redrawTimer()->interval(), 50);
        QVERIFY(root->redrawTimer()->isActive());

        // Make the item show its countdown, then let time pass.
        auto layout = root->layout();
        layout = layout.updatingItem(layout.items.first().id, [](MenuBarUI::MenuBarItem &item) { item.showsReset = true; });
        root->setLayout(layout);
        const QString before = rig.bar.items().first()->toolTip() + rig.shownText();
        const int renders = root->renderCount();
        const int images = rig.bar.items().first()->imageCount();
        rig.clock->advance(3600);
        QTRY_VERIFY(root->renderCount() >= renders + 2);
        QVERIFY(rig.bar.items().first()->imageCount() > images);
        QVERIFY2(rig.bar.items().first()->toolTip() + rig.shownText() != before, qPrintable(before));
        QCOMPARE(rig.usageRequests(), 1);
    }

    void redrawTickRefreshesTheTrayMenuAhead()
    {
        // Some hosts show the exported menu without asking for it first:
        // its refresh line must follow the clock on the redraw tick alone.
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        rig.build(50);
        rig.startAndRunFirstPass();
        QTRY_VERIFY(rig.shownText().contains(QLatin1String("42%")));
        rig.waitIdle();
        const auto refreshLine = [&rig] {
            const auto items = rig.bar.items();
            const QStringList titles = items.isEmpty() ? QStringList() : items.first()->menuTitlesRead();
            for (const QString &title : titles) {
                if (title.startsWith(QLatin1String("Updated ")))
                    return title;
            }
            return QString();
        };
        QTRY_VERIFY(refreshLine().startsWith(QLatin1String("Updated <1m ago")));
        rig.clock->advance(180);
        QTRY_VERIFY2(refreshLine().startsWith(QLatin1String("Updated 3m ago")), qPrintable(refreshLine()));
        QCOMPARE(rig.usageRequests(), 1);
    }

    void defaultRedrawPeriodIsThirtySeconds()
    {
        RootHarness rig;
        auto *root = rig.build();
        root->start();
        QCOMPARE(root->redrawTimer()->interval(), 30000);
    }

    void resumingAnAccountRefreshesItPausingDoesNot()
    {
        auto paused = RootHarness::claude();
        paused.isPaused = true;
        RootHarness rig;
        rig.seed({paused});
        auto *root = rig.build();
        rig.startAndRunFirstPass();
        QTest::qWait(200);
        QCOMPARE(rig.usageRequests(), 0);

        auto resumed = paused;
        resumed.isPaused = false;
        root->updateAccounts({resumed});
        QTRY_COMPARE(rig.usageRequests(), 1);
        QVERIFY(read(QStringLiteral("accounts.json")).contains("\"isPaused\" : false"));
        rig.waitIdle();

        root->updateAccounts({paused});
        QTest::qWait(300);
        QCOMPARE(rig.usageRequests(), 1);
    }

    void formerHookEndpointFileGoesAtStart()
    {
        write(QStringLiteral("hook-endpoint.txt"), "http://127.0.0.1:1/hook");
        RootHarness rig;
        auto *root = rig.build();
        QVERIFY(QFile::exists(RootHarness::file(QStringLiteral("hook-endpoint.txt"))));
        root->start();
        QVERIFY(!QFile::exists(RootHarness::file(QStringLiteral("hook-endpoint.txt"))));
    }

    // A kill during a save leaves the writer's temporary; the next start
    // removes ours (exact name pattern, older than this process) and only
    // those.
    void staleTemporariesGoAtStart()
    {
        const QStringList stale = {QStringLiteral("accounts.json.aBcDeF"), QStringLiteral("history.jsonl.QwErTy"),
                                   QStringLiteral("settings.json.zzzzzz"), QStringLiteral("statusline.txt.AAAAAA")};
        const QStringList kept = {QStringLiteral("accounts.json.aBcDe1"), QStringLiteral("accounts.json.abcdefg"),
                                  QStringLiteral("notes.txt.abcdef"), QStringLiteral("accounts.json.corrupt-20250301T140507Z")};
        for (const QString &name : stale + kept) {
            write(name, "leftover");
            // Written by an earlier run.
            QFile file(RootHarness::file(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-600), QFileDevice::FileModificationTime));
        }
        write(QStringLiteral("shortcuts.json.NewOne"), "being written now");
        RootHarness rig;
        auto *root = rig.build();
        root->start();
        for (const QString &name : stale)
            QVERIFY2(!QFile::exists(RootHarness::file(name)), qPrintable(name));
        for (const QString &name : kept + QStringList{QStringLiteral("shortcuts.json.NewOne")})
            QVERIFY2(QFile::exists(RootHarness::file(name)), qPrintable(name));
    }

    void menuOffersRefreshAndQuit()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        root->start();
        const auto menu = root->statusItems()->menu();
        QVERIFY(menu);
        QCOMPARE(root->statusItems()->secondaryMenu(), menu);
        QVERIFY(menu->find(QStringLiteral("Quit Tallybird")) != nullptr);
        QCOMPARE(menu->find(QStringLiteral("Quit Tallybird"))->key, QKeySequence(Qt::CTRL | Qt::Key_Q));
        // A plain click opens the popover instead.
        QVERIFY(root->statusItems()->onPrimaryClick());
        rig.bar.items().first()->click();
        QVERIFY(root->isPopoverShown());
        root->popover()->close();

        QTRY_COMPARE(rig.usageRequests(), 1);
        rig.waitIdle();
        menu->find(QStringLiteral("Refresh Now"))->action();
        QTRY_COMPARE(rig.usageRequests(), 2);
    }
};

QTEST_MAIN(CompositionRootTest)
#include "tst_CompositionRoot.moc"
