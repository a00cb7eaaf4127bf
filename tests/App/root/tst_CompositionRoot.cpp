// test-timeout: 120
#include "RootHarness.h"
#include "TestBrowser.h"

#include "CountingAlerts.h"
#include "flows/AlertPresenter.h"
#include "flows/SignInCoordinator.h"
#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "ClaudeCodeIntegration/LauncherSettings.h"
#include "ClaudeCodeIntegration/Launchers.h"
#include "ClaudeCodeIntegration/Statusline.h"
#include "AppUI/Popover/PopoverController.h"
#include "MenuBarUI/MenuBarLayout.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <atomic>
#include <cxxabi.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <typeinfo>

using Endpoint = FakeProvider::Endpoint;

namespace {

// Starts the application's composition root inside a test rig with a fake provider, a hand-driven
// clock and a temporary data folder, then checks what it writes, fetches and draws. A test usually
// seeds accounts or files, builds the root, starts it and waits for a condition. Files and the
// provider's recorded requests are the main evidence, so many tests count them exactly. What must
// be in place at start-up has to be seeded before the build. The data folder is shared by the
// tests and emptied before each one. Exceptions are counted by a replacement of the C++ runtime's
// throw function.
std::atomic<int> g_thrown{0};

} // namespace

// Every C++ exception thrown in this program passes here on its way to the
// C++ library, so a test can count them.
namespace __cxxabiv1 {
// Defined in the program itself, this symbol is found before the one in the shared C++ library, so
// throws land here first. It must keep the runtime's exact name and signature, and must hand over
// to the real function, or no exception would ever reach its handler.
extern "C" void __cxa_throw(void *object, std::type_info *type, void (*destroy)(void *))
{
    // Atomic because a throw can happen on any thread.
    ++g_thrown;
    using Throw = void (*)(void *, std::type_info *, void (*)(void *));
    // RTLD_NEXT asks for the next definition after this one in the search order. A plain lookup by
    // name could return this function again and recurse without end. The static keeps the result,
    // so the lookup is done once.
    static const auto next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
    next(object, type, destroy);
    // The real function unwinds the stack and never comes back, which the compiler cannot tell
    // from a call through a pointer.
    __builtin_unreachable();
}
} // namespace __cxxabiv1

namespace {

// Takes the address by value because the coroutine can still be suspended after the caller's
// reference has gone; the copy lives in the coroutine's frame. The browser is held by pointer only
// and has to outlive the visit.
QCoro::Task<void> visit(TestBrowser *browser, QUrl url)
{
    co_await browser->open(std::move(url));
}

} // namespace

// Each test owns a rig, and with it the root, for the length of its body. Tests that check that
// nothing happens wait a fixed time, since there is no condition to wait for; those that expect
// something poll with the QTRY macros and so end as soon as it is true.
class CompositionRootTest : public QObject {
    Q_OBJECT
private:
    // Does nothing harmful when the folder does not exist yet, as in the first test of a run on a
    // clean machine.
    static void clearDataFolder() { QDir(RootHarness::dataFolder()).removeRecursively(); }
    // A file that is missing or cannot be opened reads as empty bytes, so a comparison with
    // expected content fails instead of stopping the test. It cannot tell a missing file from an
    // empty one; tests that care use QFile::exists.
    static QByteArray read(const QString &name)
    {
        QFile file(RootHarness::file(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // QVERIFY returns only from this helper. If the file cannot be opened the test is marked as
    // failed, but its caller carries on. The bytes are flushed when the file object goes out of
    // scope, so they are on disk once the call returns.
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
    // Qt Test runs this before every test function and every data row. Clearing before rather than
    // after means that leftovers of a failed or aborted test cannot reach the next one.
    void init() { clearDataFolder(); }

    void freshHomeWritesNothingUntilSomethingChanges()
    {
        // The rig has no seed here, so the root starts with no account, an empty layout and
        // default settings.
        RootHarness rig;
        auto *root = rig.build();
        QCOMPARE(root->store()->accounts().size(), 0);
        QVERIFY(root->layout().items.isEmpty());
        QCOMPARE(root->settings(), UsageEngine::AppSettings());
        QCOMPARE(root->settings().refreshInterval(), 300.0);
        QCOMPARE(root->engine()->interval(), 300.0);
        rig.startAndRunFirstPass();
        // Gives a delayed write or request 200 ms to show itself, because the next checks are
        // about things that must not happen.
        QTest::qWait(200);
        // Either form counts as nothing written: the folder was never made, or it was made and
        // holds no files.
        QVERIFY2(!QDir(RootHarness::dataFolder()).exists() || RootHarness::files().isEmpty(),
                 qPrintable(RootHarness::files().join(QLatin1Char(' '))));
        // Nothing to show: the logo stands in.
        QVERIFY(root->statusItems()->fallbackItem() != nullptr);
        QCOMPARE(rig.provider.server().requests().size(), 0);

        // The first change writes its document, and only that one.
        auto settings = root->settings();
        settings.setRefreshInterval(600);
        // Saves and passes the interval to the engine before it returns, which is why both checks
        // below run without waiting.
        root->applySettings(settings);
        QCOMPARE(RootHarness::files(), QStringList{QStringLiteral("settings.json")});
        QCOMPARE(root->engine()->interval(), 600.0);
    }

    // Start-up in a fresh home finds none of the files it looks for, and
    // learns that without errors thrown and caught: each would page in the
    // program's unwinding tables and the C++ library's, memory a first
    // start otherwise never needs.
    void freshHomeStartsWithoutThrowing()
    {
        RootHarness rig;
        // Earlier tests in the same process may have thrown, so only the difference from here on
        // counts.
        const int before = g_thrown;
        rig.build();
        rig.startAndRunFirstPass();
        QTest::qWait(200);
        // Has to be checked before the deliberate throw below. That throw then proves the counter
        // works: without it, a replacement function that was never called would also give 0.
        QCOMPARE(g_thrown - before, 0);
        // Counted at all: a throw here is seen.
        try {
            throw std::runtime_error("counted");
        } catch (const std::runtime_error &) {
        }
        QCOMPARE(g_thrown - before, 1);
    }

    // Start-up upkeep without launchers: a claude-auto of ours that is not
    // current (an earlier build's, or one with the former marker) goes; a
    // current one passes the up-to-date check and stays; anything else, and
    // a home with nothing of ours, is left as it is and nothing is written.
    void startUpUpkeepWithoutLaunchers_data()
    {
        QTest::addColumn<QByteArray>("claudeAuto"); // empty: none
        QTest::addColumn<bool>("removed");
        // The script text contains this path. The rows must be built with the same path the root
        // uses, or a current script would look out of date.
        const QString active = RootHarness::file(QStringLiteral("active-claude-config.txt"));
        QTest::newRow("fresh home") << QByteArray() << false;
        QTest::newRow("ours, current") << ClaudeCodeIntegration::Launchers::autoScript(active).toUtf8() << false;
        // One changed phrase is enough to make the script differ from the current text while the
        // rest still marks it as ours. If the phrase ever left the script, the replacement would
        // change nothing and this row would fail, as a current script is not removed.
        QTest::newRow("ours, from an earlier build")
            << ClaudeCodeIntegration::Launchers::autoScript(active)
                   .replace(QStringLiteral("on this computer."), QStringLiteral("on this Mac."))
                   .toUtf8()
            << true;
        QTest::newRow("former marker")
            << QByteArray("#!/bin/sh\n# Generated by Countwren (launcher).\nexec claude \"$@\"\n") << true;
        // Has the same command as the row above but no marker line, so the marker alone decides
        // whose script it is.
        QTest::newRow("someone else's") << QByteArray("#!/bin/sh\nexec claude \"$@\"\n") << false;
    }
    void startUpUpkeepWithoutLaunchers()
    {
        QFETCH(QByteArray, claudeAuto);
        QFETCH(bool, removed);
        const QString bin = ClaudeCodeIntegration::LauncherSettings::defaultBinDirectory();
        const QString script = QDir(bin).filePath(QStringLiteral("claude-auto"));
        // The launcher folder is not part of the data folder that init() empties, so this test
        // clears it itself, at the start as well as the end: a failed check returns early and
        // skips the last line.
        QDir(bin).removeRecursively();
        if (!claudeAuto.isEmpty()) {
            QDir().mkpath(bin);
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(claudeAuto);
        }

        RootHarness rig;
        // The upkeep is done within start(), so the checks follow without waiting for the event
        // loop or a first pass.
        rig.build()->start();
        // The script is there only if the row wrote one and does not expect its removal. For
        // "ours, current" that is true and not false, so it exists; for "former marker" true and
        // not true, so it does not.
        QCOMPARE(QFile::exists(script), !claudeAuto.isEmpty() && !removed);
        if (claudeAuto.isEmpty())
            QVERIFY(!QDir(bin).exists());
        // The active file follows only a removal.
        QCOMPARE(QFile::exists(RootHarness::file(QStringLiteral("active-claude-config.txt"))), removed);
        QDir(bin).removeRecursively();
    }

    // Scripts an earlier build wrote with other words are ours but not
    // current: the start-up upkeep rewrites them.
    void startUpUpkeepRewritesScriptsOfAnEarlierBuild()
    {
        const QString bin = ClaudeCodeIntegration::LauncherSettings::defaultBinDirectory();
        const QString active = RootHarness::file(QStringLiteral("active-claude-config.txt"));
        ClaudeCodeIntegration::ClaudeCodeState state;
        // The launcher belongs to the account seeded further down and uses the default
        // configuration folder, so the state names an account that the root knows.
        const ClaudeCodeIntegration::Launcher launcher{
            RootHarness::claude().id, QStringLiteral("claude-work"),
            ClaudeCodeIntegration::ClaudeSettingsFile::defaultConfigDirectory()};
        state.launchers.launchers = {launcher};
        state.launchers.activeAccount = launcher.account;
        // Takes the text by value, since replace() changes the string in place, and the scripts
        // passed in must remain as they are.
        const auto earlier = [](QString text) {
            return text.replace(QStringLiteral("on this computer."), QStringLiteral("on this Mac.")).toUtf8();
        };
        QDir().mkpath(bin);
        // Both kinds of script are written in their older wording: the one named after the
        // launcher and the automatic one that follows the active account.
        for (const auto &[name, text] : {std::pair{QStringLiteral("claude-work"), ClaudeCodeIntegration::Launchers::script(launcher)},
                                         std::pair{QStringLiteral("claude-auto"), ClaudeCodeIntegration::Launchers::autoScript(active)}}) {
            QFile file(QDir(bin).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier(text));
        }

        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        root->claudeCodeChanged(state);
        // Shows that taking over the new state did not rewrite the scripts by itself. Without this
        // check the one after start() could pass although the start-up upkeep did nothing.
        QVERIFY(!ClaudeCodeIntegration::Launchers::isUpToDate(state.launchers, active));
        root->start();
        QVERIFY(ClaudeCodeIntegration::Launchers::isUpToDate(state.launchers, active));
        QFile work(QDir(bin).filePath(QStringLiteral("claude-work")));
        QVERIFY(work.open(QIODevice::ReadOnly));
        // Reads the file directly as well, so the result does not rest on isUpToDate() alone. The
        // wording is the current one, which earlier() had replaced.
        QVERIFY(work.readAll().contains("echo \"claude was not found on this computer.\" >&2"));
        QDir(bin).removeRecursively();
    }

    void seededAccountIsFetchedOnceAndDrawn()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        // No layout was saved, so the root falls back to the default for the seeded accounts.
        // References are compared, not whole layouts.
        QCOMPARE(root->layout().allRefs(), App::CompositionRoot::defaultLayout({RootHarness::claude()}).allRefs());
        root->start();
        // Drawn at once, before any reading exists.
        QCOMPARE(rig.bar.items().size(), 1);
        QVERIFY(root->statusItems()->fallbackItem() == nullptr);
        // 42 is the percentage in the provider's prepared answer; seeing it here would mean that
        // the item was drawn from a reading that has not been fetched.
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
        // Lets the running pass finish first, so that the next timer pass is a separate one and
        // the request count of 2 is exact.
        rig.waitIdle();
        // The clock that tells the time and the timeline that fires the timers are moved
        // separately, and both have to go forward by the same amount. 300 seconds is the default
        // refresh interval, so exactly one more pass falls due.
        rig.clock->advance(300);
        rig.timeline.advance(300);
        QTRY_VERIFY2(rig.shownText().contains(QLatin1String("77%")), qPrintable(rig.shownText()));
        QCOMPARE(rig.usageRequests(), 2);
        // Status pages were asked for the provider in use only.
        QTRY_VERIFY(rig.provider.requests(Endpoint::claudeStatus).size() >= 1);
        // Only a Claude account is seeded, so the other provider's status page is of no interest.
        // The check is made after the Claude status request has been seen, when status requests
        // have had their chance.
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
        // Builds the expected line with the same function and inputs as the cache. The check for
        // 42% after it makes sure the two do not agree merely by both lacking a reading.
        const QString refsLine = ClaudeCodeIntegration::Statusline::line(
            *root->store(), root->layout().allRefs(), root->claudeCode().statusline, rig.clock->now());
        QVERIFY(refsLine.contains(QLatin1String("42%")));
        // The clock has not moved since the start, so the first line is its start time,
        // 1767225600. The references follow, then two empty lines, the first of which is the model
        // line, left out by default.
        QTRY_COMPARE(read(QStringLiteral("statusline.txt")),
                     (QStringLiteral("1767225600\n") + refsLine + QStringLiteral("\n\n\n")).toUtf8());
        // Splitting text with four line feeds gives five pieces, the last of them empty. A missing
        // final line feed would give four.
        const QList<QByteArray> lines = read(QStringLiteral("statusline.txt")).split('\n');
        QCOMPARE(lines.size(), 5); // four lines, each ended by a line feed
        QCOMPARE(lines.last(), QByteArray());
    }

    void statuslineCacheIsWrittenOnlyWhenDue()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        // A redraw period of a minute keeps the redraw timer from firing during the test, so each
        // write below comes from the call just before it.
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
        // The model takes the third line and the fourth stays empty, hence the two line feeds
        // after it.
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
        // Must be on disk before the root is built. The expected log message is registered before
        // that too, and Qt Test fails the test if the message never comes.
        write(name, garbage);
        // The line says why.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Kept the unreadable %1 as %1\\.corrupt-20260101T000000Z: .+")
                                                               .arg(QRegularExpression::escape(name))));
        RootHarness rig;
        auto *root = rig.build();
        root->start();
        QCOMPARE(root->settings(), UsageEngine::AppSettings());
        QCOMPARE(root->store()->accounts().size(), 0);
        QVERIFY(root->layout().items.isEmpty());
        // The unreadable file is moved away, not copied: its old name is free and the defaults are
        // not written in its place.
        QVERIFY(!QFile::exists(RootHarness::file(name)));
        const QStringList kept = QDir(RootHarness::dataFolder()).entryList({name + QStringLiteral(".corrupt-*")});
        QCOMPARE(kept.size(), 1);
        QFile keptFile(RootHarness::file(kept.first()));
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        // The kept file has to be byte for byte what was there, as it is the user's only copy. Its
        // stamp comes from the rig's clock, which starts at midnight UTC on 1 January 2026.
        QCOMPARE(keptFile.readAll(), garbage);
    }

    // A document read leniently, with something it held dropped or
    // defaulted, is left as it is until the first save, which keeps it
    // first as "<name>.corrupt-<stamp>" and says why.
    void lenientlyReadDocumentsAreKeptBeforeTheirFirstSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");
        QJsonObject layout = App::CompositionRoot::defaultLayout({RootHarness::claude()}).toJson();
        QJsonArray items = layout.value(QStringLiteral("items")).toArray();
        // A bare number is valid JSON but no layout item. With the one item of the default layout
        // this makes two entries, one of them unreadable, as the expected reason says.
        items.append(7);
        layout.insert(QStringLiteral("items"), items);
        QTest::newRow("settings with a wrong-typed value")
            << QStringLiteral("settings.json") << QByteArray(R"({"refreshInterval":"fast","clockStyle":"twentyFourHour"})")
            << QStringLiteral("“refreshInterval” could not be read");
        QTest::newRow("layout with a malformed item")
            << QStringLiteral("menubar-layout.json") << QJsonDocument(layout).toJson(QJsonDocument::Compact)
            << QStringLiteral("1 of the 2 entries of “items” could not be read");
    }
    void lenientlyReadDocumentsAreKeptBeforeTheirFirstSave()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        // Wraps the row's data in the envelope of the saved documents, with the data beside a
        // version number.
        const QByteArray file = "{\"data\":" + data + ",\"version\":1}";
        write(name, file);
        RootHarness rig;
        auto *root = rig.build();
        root->start();
        // Start-up alone must not touch the file, even though part of it was dropped in reading.
        QCOMPARE(read(name), file);
        // A bad value does not cost the good one beside it: the clock style is still read from the
        // settings row. The layout row has no settings file, so there it is the default.
        QCOMPARE(root->settings().clockStyle, name == QStringLiteral("settings.json")
                                                  ? UsageCore::ClockStyle::twentyFourHour
                                                  : UsageCore::ClockStyle::system);

        const QString kept = name + QStringLiteral(".corrupt-20260101T000000Z");
        // Registered only after start(), so the message has to come from the save below. Had it
        // been logged during start-up, the expectation would stay unmet and the test would fail.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Kept the unreadable %1 as %2: %3").arg(name, kept, reason)));
        if (name == QStringLiteral("settings.json")) {
            UsageEngine::AppSettings settings = root->settings();
            settings.setRefreshInterval(600);
            root->applySettings(settings);
        } else {
            MenuBarUI::MenuBarLayout layout = root->layout();
            // Flipping a flag gives the layout a real difference, so that there is something to
            // save.
            layout.appearance.showsTimeMarker = !layout.appearance.showsTimeMarker;
            root->setLayout(layout);
        }
        QCOMPARE(read(kept), file);
        // Together with the line before, this shows the order: the original was put aside first
        // and then the new content took its name.
        QVERIFY(read(name) != file);
        // Only once: the file saved now holds everything it says.
        root->applySettings(root->settings());
        root->setLayout(root->layout());
        QCOMPARE(QDir(RootHarness::dataFolder()).entryList({name + QStringLiteral(".corrupt-*")}).size(), 1);
    }

    // Every file the application makes in the data folder is the user's
    // alone (account names, e-mail addresses, usage history).
    void dataFilesAreMadeForTheUserAlone()
    {
        // With a mask of 022 a file created in the ordinary way would be readable by everybody
        // (0644). Owner-only permissions then have to come from the application and not from the
        // environment of the test run. The mask belongs to the whole process, so it is put back
        // afterwards.
        const mode_t saved = ::umask(022);
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        rig.startAndRunFirstPass();
        rig.waitIdle();
        root->setLayout(root->layout().removing(RootHarness::codex().id));
        MenuBarUI::MenuBarLayout layout = root->layout();
        // The change makes the root save the layout, which is otherwise not written while it
        // equals the default.
        layout.appearance.showsTimeMarker = !layout.appearance.showsTimeMarker;
        root->setLayout(layout);
        ::umask(saved);
        QTRY_VERIFY(QFile::exists(RootHarness::file(QStringLiteral("history.jsonl"))));
        for (const QString &name : {QStringLiteral("accounts.json"), QStringLiteral("alert-state.json"),
                                    QStringLiteral("history.jsonl"), QStringLiteral("menubar-layout.json")}) {
            QVERIFY2(QFile::exists(RootHarness::file(name)), qPrintable(name));
            // Qt also reports a separate set of owner bits in the highest hex digit; the mask
            // drops them. Read and write for the user are 0x0400 + 0x0200 = 0x0600, so any group
            // or other bit makes the comparison fail.
            QCOMPARE(QFile::permissions(RootHarness::file(name)) & 0x0777 /* user, group, other */,
                     QFile::Permissions(QFile::ReadUser | QFile::WriteUser));
        }
    }

    // A provider that moves its endpoints within its origin: the usage GET
    // answered with 307 and the token refresh POST answered with 308 are
    // followed (the POST with its body, once), and the account refreshes.
    void usageAndTokenRequestsFollowTemporaryAndPermanentRedirects()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        Auth::TokenSet expiring = RootHarness::validTokens();
        // The token is still valid for 60 seconds but close enough to its end that the application
        // renews it before use. That makes one pass exercise both the POST and the GET.
        expiring.expiresAt = RootHarness::start + 60; // within the refresh leeway
        // Replaces the rig's token store and therefore has to come before the build, when the root
        // takes over its configuration.
        rig.tokens = std::make_shared<Auth::InMemoryTokenStore>(
            QHash<Auth::CredentialKey, Auth::TokenSet>{{Auth::CredentialKey::oauthKey(RootHarness::claude().id), expiring}});
        FakeHttpServer &server = rig.provider.server();
        server.route("POST", QStringLiteral("/moved-token"), FakeProvider::answer(200, FakeProvider::claudeTokenBody()));
        server.route("GET", QStringLiteral("/moved-usage"), FakeProvider::fixture(QStringLiteral("claude-usage.json")));
        rig.provider.enqueue(Endpoint::claudeToken, FakeResponse::redirect(308, "/moved-token"));
        // 307 and 308 both forbid changing the method, unlike the older redirects after which
        // clients may turn a POST into a GET.
        rig.provider.enqueue(Endpoint::claudeUsage, FakeResponse::redirect(307, "/moved-usage"));

        auto *root = rig.build();
        rig.startAndRunFirstPass();
        rig.waitIdle();
        const auto state = root->store()->states().value(RootHarness::claude().id);
        QVERIFY2(state.kind == UsageEngine::AccountState::Kind::ok, qPrintable(state.message));
        // One request at the old address and one at the new: a repeated POST could use up a
        // refresh token that is good for a single use.
        QCOMPARE(rig.provider.requests(Endpoint::claudeToken).size(), 1);
        const QList<FakeRequest> moved = server.requests(QStringLiteral("/moved-token"));
        QCOMPARE(moved.size(), 1);
        // The body must arrive unchanged at the new address; the check after it makes sure that it
        // was not empty in both places.
        QCOMPARE(moved.first().body, rig.provider.requests(Endpoint::claudeToken).first().body);
        QVERIFY(moved.first().body.contains("refresh-1"));
        const QList<FakeRequest> usage = server.requests(QStringLiteral("/moved-usage"));
        QCOMPARE(usage.size(), 1);
        // The credentials go along because the redirect stays within the same origin.
        QVERIFY(usage.first().header("Authorization").startsWith("Bearer "));
        QVERIFY(!usage.first().hasHeader("Content-Length"));
    }

    void accountListWithOneBadAccountIsUnreadable()
    {
        // The first entry is well formed and the second is a bare number. Unlike a layout, an
        // account list is not read in part: one bad entry makes the whole document unreadable.
        write(QStringLiteral("accounts.json"),
              R"({"data" : [{"id" : "6f1c2a3b-0000-4000-8000-000000000001", "provider" : "claude", "label" : "a"}, 7], "version" : 1})");
        RootHarness rig;
        auto *root = rig.build();
        // The good account is not loaded either; it survives in the file kept under the other
        // name.
        QCOMPARE(root->store()->accounts().size(), 0);
        QCOMPARE(QDir(RootHarness::dataFolder()).entryList({QStringLiteral("accounts.json.corrupt-*")}).size(), 1);
    }

    void defaultLayoutPutsEveryAccountInOneItem()
    {
        // Two accounts give one item with four references: session and weekly for the first
        // account, then the same for the second, in the order of the list.
        const auto layout = App::CompositionRoot::defaultLayout({RootHarness::claude(), RootHarness::codex()});
        QCOMPARE(layout.items.size(), 1);
        const auto refs = layout.items.first().refs;
        QCOMPARE(refs.size(), 4);
        QCOMPARE(refs.at(0).metric.rawValue, QStringLiteral("claude.session"));
        QCOMPARE(refs.at(1).metric.rawValue, QStringLiteral("claude.weekly"));
        QCOMPARE(refs.at(2).metric.rawValue, QStringLiteral("codex.session"));
        QCOMPARE(refs.at(3).metric.rawValue, QStringLiteral("codex.weekly"));
        // No account means no item at all, not an item without references.
        QVERIFY(App::CompositionRoot::defaultLayout({}).items.isEmpty());
    }

    // Panels keep their per-item choices (hidden, order) by the item's id:
    // an unedited layout, never saved, shows under the same id at every start.
    void unsavedDefaultLayoutKeepsItsItemIdAcrossStarts()
    {
        QStringList names;
        // Both rounds use the same data folder, since it is cleared before the test and not
        // between the rounds. The second start therefore sees exactly what the first one left.
        for (int start = 0; start < 2; ++start) {
            RootHarness rig;
            rig.seed({RootHarness::claude(), RootHarness::codex()});
            rig.build();
            rig.root->start();
            QCOMPARE(rig.bar.items().size(), 1);
            names.append(rig.bar.items().first()->autosaveName());
            // Ends the first run completely, with anything it would save on the way out, before
            // the check that no layout file exists.
            rig.root.reset();
            // With nothing saved, the id cannot have been read back in the second round; equal
            // names mean that the default layout yields the same id each time.
            QVERIFY(!QFile::exists(RootHarness::file(QStringLiteral("menubar-layout.json"))));
        }
        QVERIFY(names.first().startsWith(QLatin1String("countwren.item.")));
        QCOMPARE(names.at(1), names.at(0));
    }

    // The network is watched from the end of the first pass on, not
    // before the first tray icon shows.
    void networkIsWatchedOnceTheFirstPassEnded()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        rig.build();
        rig.root->start();
        // Checked straight after start(), before the event loop has run, so the first pass cannot
        // have ended yet.
        QVERIFY(!rig.network.isStarted());
        QTRY_VERIFY(rig.root->engine()->isRunning());
        QTRY_COMPARE(rig.usageRequests(), 1);
        // The request count reaches 1 when the provider receives the request, which is before the
        // pass is over; the watch starts only after that.
        rig.waitIdle();
        QVERIFY(rig.network.isStarted());
    }

    // With no account there is nothing a returning network would refresh:
    // the watch (and the network code it loads) waits for the first pass
    // that had an account.
    void networkIsWatchedOnlyOnceThereIsAnAccount()
    {
        RootHarness rig;
        rig.build();
        rig.startAndRunFirstPass();
        rig.waitIdle();
        QTest::qWait(200);
        QVERIFY(!rig.network.isStarted());

        // Puts the account directly into the store, bypassing updateAccounts(), so that adding it
        // starts no pass and the watch has to stay off until refreshNow().
        rig.root->store()->setAccounts({RootHarness::claude()});
        QVERIFY(!rig.network.isStarted());
        rig.root->refreshNow();
        QTRY_VERIFY(rig.network.isStarted());
    }

    void networkBackAfterDownTriggersOnePass()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        rig.build();
        rig.startAndRunFirstPass();
        QTRY_COMPARE(rig.usageRequests(), 1);
        rig.waitIdle();
        // The fake network's changes matter only once the root watches it, so this has to hold
        // before the steps below mean anything.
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
        // The network was already up, so this is no return and the count stays at 2.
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
        // Makes sure somebody listens before the wake is sent; otherwise the wait below would only
        // time out without saying why.
        QVERIFY(rig.wake.isStarted());
        rig.wake.wake();
        QTRY_COMPARE(rig.usageRequests(), 2);
        // Leaves time for a second pass that one wake must not cause.
        QTest::qWait(300);
        QCOMPARE(rig.usageRequests(), 2);
    }

    void redrawTimerRedrawsWithoutFetching()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        // A period of 50 ms in real time lets the test see several redraws within a moment. It is
        // separate from the rig's clock, which moves only when told to.
        auto *root = rig.build(50);
        // The timer is made by start(), so callers must expect null before that.
        QCOMPARE(root->redrawTimer(), nullptr);
        rig.startAndRunFirstPass();
        QTRY_VERIFY(rig.shownText().contains(QLatin1String("42%")));
        rig.waitIdle();
        QCOMPARE(root->redrawTimer()->interval(), 50);
        QVERIFY(root->redrawTimer()->isActive());

        // Make the item show its countdown, then let time pass.
        auto layout = root->layout();
        // A percentage alone looks the same an hour later. With the countdown shown, the picture
        // depends on the time and a redraw can be told from the previous one.
        layout = layout.updatingItem(layout.items.first().id, [](MenuBarUI::MenuBarItem &item) { item.showsReset = true; });
        root->setLayout(layout);
        const QString before = rig.bar.items().first()->toolTip() + rig.shownText();
        const int renders = root->renderCount();
        const int images = rig.bar.items().first()->imageCount();
        // Only the clock moves, not the timeline, so no fetch falls due and whatever changes is
        // the work of the redraw timer.
        rig.clock->advance(3600);
        // Two more renders, not one, show that the timer keeps repeating.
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
        // Reads the titles as the menu currently exports them, without asking for an update.
        // Returns an empty string when there is no item or no such line yet, so the polling checks
        // below simply try again.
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
        // 180 seconds turn "<1m ago" into "3m ago". The request count at the end shows that the
        // reading itself was not fetched again.
        rig.clock->advance(180);
        QTRY_VERIFY2(refreshLine().startsWith(QLatin1String("Updated 3m ago")), qPrintable(refreshLine()));
        QCOMPARE(rig.usageRequests(), 1);
    }

    void defaultRedrawPeriodIsThirtySeconds()
    {
        RootHarness rig;
        auto *root = rig.build();
        root->start();
        // Counts in milliseconds, and applies when build() is given no period of its own.
        QCOMPARE(root->redrawTimer()->interval(), 30000);
    }

    void resumingAnAccountRefreshesItPausingDoesNot()
    {
        // The account is seeded as paused, so that the first pass has an account but nothing to
        // fetch.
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
        // The root compares the new list with the old one: an account going from paused to active
        // is fetched without waiting for the timer, and the list is saved.
        root->updateAccounts({resumed});
        QTRY_COMPARE(rig.usageRequests(), 1);
        QVERIFY(read(QStringLiteral("accounts.json")).contains("\"isPaused\" : false"));
        rig.waitIdle();

        // The opposite change must leave the count at 1. Idle was awaited first, so a late request
        // of the resumed account cannot be taken for one.
        root->updateAccounts({paused});
        QTest::qWait(300);
        QCOMPARE(rig.usageRequests(), 1);
    }

    void formerHookEndpointFileGoesAtStart()
    {
        write(QStringLiteral("hook-endpoint.txt"), "http://127.0.0.1:1/hook");
        RootHarness rig;
        auto *root = rig.build();
        // Building the root leaves the file alone; only start() removes it.
        QVERIFY(QFile::exists(RootHarness::file(QStringLiteral("hook-endpoint.txt"))));
        root->start();
        QVERIFY(!QFile::exists(RootHarness::file(QStringLiteral("hook-endpoint.txt"))));
    }

    // Files beside the documents are the user's: backups and copies with
    // any suffix, also ones that look like a writer's temporary, stay
    // through start-up, and a save leaves no temporary of its own.
    void filesBesideTheDocumentsSurviveStartUp()
    {
        const QStringList theirs = {QStringLiteral("accounts.json.backup"), QStringLiteral("history.jsonl.backup"),
                                    QStringLiteral("accounts.json.Before"), QStringLiteral("settings.json.zzzzzz"),
                                    QStringLiteral("statusline.txt.AAAAAA"), QStringLiteral("notes.txt")};
        for (const QString &name : theirs) {
            // Each file carries its own name in its content, so a file that was swapped or
            // overwritten by another is noticed.
            write(name, "the user's own " + name.toUtf8());
            QFile file(RootHarness::file(name));
            // Setting a file's time needs it open. ReadWrite keeps the content, whereas WriteOnly
            // alone would empty the file.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // An hour's age makes the files look like abandoned leftovers, so a clean-up that went
            // by age would take them too.
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        RootHarness rig;
        auto *root = rig.build();
        root->start();
        UsageEngine::AppSettings settings = root->settings();
        settings.setRefreshInterval(600);
        // A real save, since a writer's own temporary file and any clean-up around it come into
        // play only then.
        root->applySettings(settings);
        QVERIFY(QFile::exists(RootHarness::file(QStringLiteral("settings.json"))));
        for (const QString &name : theirs)
            QCOMPARE(read(name), "the user's own " + name.toUtf8());
        // The exact list is the six files of the user plus settings.json. A temporary file left
        // behind by the save would show up as an eighth.
        QCOMPARE(RootHarness::files(), (QStringList{QStringLiteral("accounts.json.Before"),
                                                    QStringLiteral("accounts.json.backup"),
                                                    QStringLiteral("history.jsonl.backup"), QStringLiteral("notes.txt"),
                                                    QStringLiteral("settings.json"),
                                                    QStringLiteral("settings.json.zzzzzz"),
                                                    QStringLiteral("statusline.txt.AAAAAA")}));
    }

    void menuOffersRefreshAndQuit()
    {
        RootHarness rig;
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        root->start();
        const auto menu = root->statusItems()->menu();
        QVERIFY(menu);
        // One menu serves both ways of opening it, so its entries need to be kept current in one
        // place only.
        QCOMPARE(root->statusItems()->secondaryMenu(), menu);
        QVERIFY(menu->find(QStringLiteral("Quit Tallybird")) != nullptr);
        QCOMPARE(menu->find(QStringLiteral("Quit Tallybird"))->key, QKeySequence(Qt::CTRL | Qt::Key_Q));
        // A plain click opens the popover instead.
        QVERIFY(root->statusItems()->onPrimaryClick());
        rig.bar.items().first()->click();
        QVERIFY(root->isPopoverShown());
        // Closed again so that the rest of the test runs without an open window.
        root->popover()->close();

        QTRY_COMPARE(rig.usageRequests(), 1);
        // The first pass has to be over, so that "Refresh Now" starts a pass of its own and the
        // count goes from 1 to 2.
        rig.waitIdle();
        menu->find(QStringLiteral("Refresh Now"))->action();
        QTRY_COMPARE(rig.usageRequests(), 2);
    }

    // Quitting while a sign-in awaits its token answer ends that sign-in as
    // cancelled: nothing tells the user it failed.
    void quittingDuringASignInShowsNoAlert()
    {
        RootHarness rig;
        TestBrowser browser;
        // Shared with the root through the configuration. The test's own share keeps the list
        // readable after the root has been destroyed.
        auto alerts = std::make_shared<CountingAlerts>();
        // The root is made by hand here, because the alerts and the browser have to be set in the
        // configuration before it is constructed.
        auto config = rig.configuration();
        config.alerts = alerts;
        config.openUrl = [&browser](const QUrl &url) {
            // The visit goes on by itself after the callback has returned, as the coroutine does
            // not need its task to be kept.
            visit(&browser, url);
            return true;
        };
        // The answer is held back for 60 seconds, much longer than the test runs, so the sign-in
        // is certain to be still waiting when the root goes.
        rig.provider.set(Endpoint::claudeToken, FakeProvider::answer(200, "{}", 60000));
        rig.root = std::make_unique<App::CompositionRoot>(config);
        rig.root->start();
        QVERIFY(rig.root->signIn()->start(UsageCore::ProviderID::claude));
        // Once the provider has the token request, the browser step is done and the sign-in waits
        // for its answer, the moment this test is about. The longer limit of 10 seconds allows for
        // the browser's round trip.
        QTRY_COMPARE_WITH_TIMEOUT(rig.provider.requests(Endpoint::claudeToken).size(), 1, 10000);
        // Destroying the root stands for quitting. A sign-in that took the broken-off request for
        // an error would add an alert to the list here.
        rig.root.reset();
        QVERIFY2(alerts->shown.isEmpty(), qPrintable(alerts->shown.join(u'\n')));
    }
};

QTEST_MAIN(CompositionRootTest)
#include "tst_CompositionRoot.moc"
