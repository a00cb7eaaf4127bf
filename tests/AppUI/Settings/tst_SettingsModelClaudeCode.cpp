/*
 * Checks how the settings model edits the Claude Code state and the files that go with it: the
 * status line, old hooks, launchers and auto-start. Most tests build a Fixture, seed state through
 * setClaudeCode, call a model method, and then look at the stored state, at claudeCodeError and at
 * how often onClaudeCodeChange ran. Several also look at the files written under the home folder.
 * That folder outlives a Fixture, so it is emptied before each test starts and the Fixture is
 * built afterwards. setClaudeCode does not run the callback, so seeding never disturbs the counts.
 */
#include "SettingsModelTestData.h"

#include "ClaudeCodeIntegration/Launchers.h"
#include "ClaudeCodeIntegration/Statusline.h"
#include "Platform/HomeDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace SettingsModelTestData;
using AppUI::SettingsModel;
using ClaudeCodeIntegration::ClaudeCodeState;
using ClaudeCodeIntegration::StatuslineStatus;
using UsageCore::AccountID;
using UsageCore::ProviderID;

namespace {

QString home()
{
    return Platform::homeDir();
}

QString defaultFolder()
{
    return home() + QStringLiteral("/.claude");
}

// Creates missing parent folders first, so tests can write into an empty home. QVERIFY needs a
// void function and returns from this helper alone: after a failed open the calling test still
// runs on, although it is marked as failed.
void writeJson(const QString &path, const QJsonObject &object)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
}

// A missing file, unreadable JSON and a top-level array all come back as an empty object. Checks
// that a key is absent therefore also pass when the file itself is gone.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Keeps the order of the records, because the tests compare it: a record that moved to the end
// shows up as a difference.
QStringList folders(const QList<ClaudeCodeState::StatuslineInstall> &records)
{
    QStringList out;
    for (const auto &r : records)
        out.append(r.configDirectory);
    return out;
}

// Nests the command three levels deep: the "hooks" object holds a "Stop" array, whose single group
// has its own "hooks" array with the entry. Nothing else is in the object, so removing this entry
// can leave the settings without a "hooks" key.
QJsonObject oldHookSettings(const QString &folder)
{
    const QJsonObject entry{{"type", "command"}, {"command", QString(folder + "/countwren-hook.sh")}};
    const QJsonObject group{{"hooks", QJsonArray{entry}}};
    return QJsonObject{{"hooks", QJsonObject{{"Stop", QJsonArray{group}}}}};
}

// Each test starts with an empty home folder.
void clearHome()
{
    // Deletes whatever lies in the folder that Platform::homeDir returns, so the tests must run
    // with a disposable home.
    QDir dir(home());
    // Hidden is needed because the folders under test start with a dot, such as .claude, and would
    // otherwise survive into the next test.
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFileInfo info(dir.filePath(name));
        // A link to a folder also reports isDir. Treating it as a file removes just the link and
        // leaves the folder it points to alone.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data supplies the rows for
// the slot with the same name before the suffix.
class TestSettingsModelClaudeCode : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and before each row of renaming, so files left by one case cannot
    // decide the next.
    void init() { clearHome(); }

    // Without a list of its own, the status line takes its metrics from the menu bar layout, in
    // layout order and without duplicates. The layout here holds session, session, weekly and
    // yields session, weekly.
    void statuslineRefsPreferTheirOwnList()
    {
        Fixture f;
        MenuBarUI::MenuBarLayout layout;
        layout = layout.toggling(ref("a", "claude.session"));
        layout.items.append(layout.items.first());
        // The copy gets a new id, so the two items differ as layout entries while pointing at the
        // same metric.
        layout.items.last().id = QUuid::createUuid();
        layout = layout.toggling(ref("a", "claude.weekly"));
        f.model->setLayout(layout);
        QCOMPARE(f.model->statuslineRefs(), (QList<UsageCore::MetricRef>{ref("a", "claude.session"), ref("a", "claude.weekly")}));
        auto state = f.model->claudeCode();
        // An empty list that has been set is a choice of its own and must not fall back to the two
        // metrics in the layout.
        state.statusline.refs = QList<UsageCore::MetricRef>{};
        f.model->setClaudeCode(state);
        QVERIFY(f.model->statuslineRefs().isEmpty());
    }

    void previewHasNoColourSequences()
    {
        const auto a = account("a", ProviderID::claude, "A");
        Fixture f({a});
        f.store->setSnapshots({{a.id, snapshot(a, {reading("claude.session", 42)})}});
        f.model->setLayout(MenuBarUI::MenuBarLayout().toggling(ref("a", "claude.session")));
        const QString line = ClaudeCodeIntegration::Statusline::line(*f.store, f.model->statuslineRefs(),
                                                                     f.model->claudeCode().statusline, 1741000000);
        // Shows that the real line does carry the escape character that starts a colour sequence.
        // Without this check, the test of the preview would also pass if colours were never
        // produced.
        QVERIFY(line.contains(QChar(0x1B)));
        const QString preview = f.model->statuslinePreview(1741000000);
        QVERIFY(!preview.contains(QChar(0x1B)));
        QVERIFY(preview.contains(QStringLiteral("42%")));
    }

    // The first edit changes nothing, yet it counts: two calls to updateStatusline give two
    // callbacks. Code that listens cannot assume that the state differs from the one it last saw.
    void updateStatuslineAlwaysHandsTheState()
    {
        Fixture f;
        int calls = 0;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &) { ++calls; };
        f.model->updateStatusline([](ClaudeCodeIntegration::StatuslineOptions &) {});
        f.model->updateStatusline([](ClaudeCodeIntegration::StatuslineOptions &o) { o.showsModel = true; });
        QCOMPARE(calls, 2);
        QVERIFY(f.model->claudeCode().statusline.showsModel);
    }

    void installKeepsAnEarlierForeignLine()
    {
        Fixture f;
        auto state = f.model->claudeCode();
        // The default folder already has a record with an earlier line, and it stands first so
        // that a change of order becomes visible.
        state.statuslineInstalls = {{defaultFolder(), QStringLiteral("{\"command\":\"P\"}")}, {"/elsewhere", std::nullopt}};
        f.model->setClaudeCode(state);
        QList<ClaudeCodeState> handed;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &s) { handed.append(s); };
        f.model->installStatusline();
        QVERIFY(!f.model->claudeCodeError());
        QCOMPARE(handed.size(), 1);
        // Installing replaces the folder's record and puts it at the end, so default, elsewhere
        // becomes elsewhere, default. The folder is listed once, not twice.
        QCOMPARE(folders(f.model->claudeCode().statuslineInstalls), (QStringList{"/elsewhere", defaultFolder()}));
        // The home folder has no settings file, so the install finds no line to remember. The one
        // recorded earlier has to survive, or a later uninstall would have nothing to restore.
        QCOMPARE(f.model->claudeCode().statuslineInstalls.last().previousStatusLine,
                 std::optional<QString>("{\"command\":\"P\"}"));
        QCOMPARE(f.model->statuslineStatus(), StatuslineStatus::installed());
        QVERIFY(QFile::exists(defaultFolder() + "/tallybird-statusline.sh"));
    }

    // The line found on disk at install time wins over an older record: the settings hold Q, the
    // record says P, and Q is what gets remembered.
    void installOverAForeignLineRemembersIt()
    {
        writeJson(defaultFolder() + "/settings.json",
                  QJsonObject{{"statusLine", QJsonObject{{"type", "command"}, {"command", "Q"}}}});
        Fixture f;
        auto state = f.model->claudeCode();
        state.statuslineInstalls = {{defaultFolder(), QStringLiteral("P")}};
        f.model->setClaudeCode(state);
        f.model->installStatusline();
        const auto previous = f.model->claudeCode().statuslineInstalls.last().previousStatusLine;
        QVERIFY(previous);
        // The quotes are part of the search because the earlier line is kept as JSON text, not as
        // the bare command.
        QVERIFY(previous->contains(QStringLiteral("\"Q\"")));
    }

    // A failed install reports an error and does nothing else: no record is added, no callback
    // runs and the status stays notInstalled.
    void failedInstallChangesNothing()
    {
        // A file where the folder should be.
        QFile blocker(defaultFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Fixture f;
        int calls = 0;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &) { ++calls; };
        QSignalSpy status(f.model.get(), &SettingsModel::statuslineStatusChanged);
        f.model->installStatusline();
        QVERIFY(f.model->claudeCodeError());
        QVERIFY(!f.model->claudeCodeError()->isEmpty());
        QCOMPARE(calls, 0);
        QVERIFY(f.model->claudeCode().statuslineInstalls.isEmpty());
        QCOMPARE(f.model->statuslineStatus(), StatuslineStatus::notInstalled());
    }

    // One failing folder must not stop the others. The records are visited as .claude-a,
    // relative/folder and the default folder; the middle one fails and keeps its record, while the
    // folder after it is still cleaned.
    void uninstallVisitsEveryFolderAndKeepsFailures()
    {
        Fixture f;
        f.model->installStatusline();
        QCOMPARE(f.model->statuslineStatus(), StatuslineStatus::installed());
        auto state = f.model->claudeCode();
        // A relative path makes the uninstall fail for this record. Each prepend goes in front, so
        // this one ends up between .claude-a and the default folder.
        state.statuslineInstalls.prepend({QStringLiteral("relative/folder"), std::nullopt});
        state.statuslineInstalls.prepend({home() + "/.claude-a", std::nullopt});
        f.model->setClaudeCode(state);
        int calls = 0;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &) { ++calls; };
        f.model->uninstallStatusline();
        // One callback covers the whole run, not one for each folder, and it comes even though a
        // folder failed.
        QCOMPARE(calls, 1);
        QVERIFY(f.model->claudeCodeError());
        // .claude-a never had anything installed, but its record goes too: having nothing to
        // remove counts as success.
        QCOMPARE(folders(f.model->claudeCode().statuslineInstalls), QStringList{"relative/folder"});
        QCOMPARE(f.model->statuslineStatus(), StatuslineStatus::notInstalled());
        QVERIFY(!readJson(defaultFolder() + "/settings.json").contains("statusLine"));
    }

    // With no records there is nothing to undo, but the callback still runs once, with a state
    // equal to a default one. QCOMPARE inside the lambda returns from the lambda only, so the
    // count is checked separately.
    void uninstallWithoutRecordsStillHandsTheState()
    {
        Fixture f;
        int calls = 0;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &s) {
            ++calls;
            QCOMPARE(s, ClaudeCodeState());
        };
        f.model->uninstallStatusline();
        QCOMPARE(calls, 1);
        QVERIFY(!f.model->claudeCodeError());
    }

    void updateReinstallsOnlyFoldersInUse()
    {
        // The default folder holds our line but has no record; another
        // folder holds nothing.
        {
            // This model is destroyed at the end of the block, and its record with it. The files
            // it wrote stay in the home folder for the next Fixture to find.
            Fixture setup;
            setup.model->installStatusline();
        }
        Fixture f;
        auto state = f.model->claudeCode();
        state.statuslineInstalls = {{home() + "/.claude-b", std::nullopt}};
        f.model->setClaudeCode(state);
        int calls = 0;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &) { ++calls; };
        f.model->updateStatuslineInstalls();
        QCOMPARE(calls, 1);
        QVERIFY(!f.model->claudeCodeError());
        // The recorded folder keeps its place, and the default folder, recognised by the line in
        // its settings, is added behind it.
        QCOMPARE(folders(f.model->claudeCode().statuslineInstalls), (QStringList{home() + "/.claude-b", defaultFolder()}));
        QCOMPARE(f.model->statuslineStatus(), StatuslineStatus::installed());
    }

    void leftoverHooksAreFoundAndRemoved()
    {
        writeJson(defaultFolder() + "/settings.json", oldHookSettings(defaultFolder()));
        Fixture f;
        auto state = f.model->claudeCode();
        state.hookInstalls = {defaultFolder()};
        f.model->setClaudeCode(state);
        // leftoverHookDirectories finds the folder without a refresh before it. hasLeftoverHooks
        // is read only after refreshLeftoverHooks below.
        QCOMPARE(f.model->leftoverHookDirectories(), QStringList{defaultFolder()});
        f.model->refreshLeftoverHooks();
        QVERIFY(f.model->hasLeftoverHooks());
        int calls = 0;
        // Attached after the refresh, so the count covers the removal alone.
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &) { ++calls; };
        f.model->removeLeftoverHooks();
        QCOMPARE(calls, 1);
        // Removal updates the flag itself; no second refresh is needed.
        QVERIFY(!f.model->hasLeftoverHooks());
        QVERIFY(f.model->claudeCode().hookInstalls.isEmpty());
        QVERIFY(!readJson(defaultFolder() + "/settings.json").contains("hooks"));
    }

    // A recorded folder without hooks is dropped by the first refresh, which hands over the state
    // once. The second refresh finds nothing to change and stays silent, so the count remains 1.
    // This differs from updateStatusline, which reports even an edit without effect.
    void refreshWithoutLeftoversForgetsTheRecordedFolders()
    {
        Fixture f;
        auto state = f.model->claudeCode();
        state.hookInstalls = {home() + "/.old"};
        f.model->setClaudeCode(state);
        int calls = 0;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &) { ++calls; };
        f.model->refreshLeftoverHooks();
        QCOMPARE(calls, 1);
        QVERIFY(f.model->claudeCode().hookInstalls.isEmpty());
        f.model->refreshLeftoverHooks();
        QCOMPARE(calls, 1);
    }

    // The start-up pass brings the files on disk in line with the state and not the other way
    // round. It writes the active file and the launcher script, but leaves the state equal to what
    // was set and runs no callback.
    void startUpUpkeepWritesTheLaunchers()
    {
        Fixture f;
        auto state = f.model->claudeCode();
        state.launchers.launchers = {{AccountID("a"), QStringLiteral("claude-a"), defaultFolder()}};
        state.launchers.activeAccount = AccountID("a");
        f.model->setClaudeCode(state);
        int calls = 0;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &) { ++calls; };
        f.model->refreshGeneratedScripts();
        QVERIFY(QFile::exists(f.model->activeFilePath()));
        QVERIFY(QFile::exists(state.launchers.binDirectory + "/claude-a"));
        QVERIFY(ClaudeCodeIntegration::Launchers::isUpToDate(state.launchers, f.model->activeFilePath()));
        QCOMPARE(calls, 0);
        QVERIFY(!f.model->claudeCodeError());
        QCOMPARE(f.model->claudeCode(), state);
    }

    void startUpUpkeepOnlyLogsFailures()
    {
        Fixture f;
        auto state = f.model->claudeCode();
        state.launchers.launchers = {{AccountID("a"), QStringLiteral("claude-a"), defaultFolder()}};
        // A relative bin folder makes the launcher write fail, which gives a failure without
        // touching file permissions.
        state.launchers.binDirectory = QStringLiteral("relative");
        f.model->setClaudeCode(state);
        // Must come before the call that logs. It also makes the test fail if no such warning
        // appears, so the failure is checked here and not merely hidden.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Rewriting launchers failed: "));
        f.model->refreshGeneratedScripts();
        QVERIFY(!f.model->claudeCodeError());
    }

    // ---- Launchers ----

    void addingLaunchers()
    {
        const auto work = account("w", ProviderID::claude, "w@example.com", QStringLiteral("Work"));
        const auto mail = account("m", ProviderID::claude, "bob.smith@example.com");
        const auto bare = account("x", ProviderID::claude, "@@");
        Fixture f({work, mail, bare});
        int calls = 0;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &) { ++calls; };
        f.model->addLauncher(work);
        auto launchers = f.model->claudeCode().launchers;
        QCOMPARE(launchers.launchers.size(), 1);
        QCOMPARE(launchers.launchers[0].command, QStringLiteral("claude-work"));
        QCOMPARE(launchers.launchers[0].configDirectory, defaultFolder());
        // The first launcher also becomes the active one. Adding two more below does not change
        // that.
        QCOMPARE(launchers.activeAccount, std::optional(work.id));
        QVERIFY(QFile::exists(launchers.binDirectory + "/claude-work"));
        // claude-auto is written beside the launcher's own script, which is why renaming refuses
        // that name.
        QVERIFY(QFile::exists(launchers.binDirectory + "/claude-auto"));

        f.model->addLauncher(mail);
        f.model->addLauncher(bare);
        launchers = f.model->claudeCode().launchers;
        QCOMPARE(launchers.launchers[1].command, QStringLiteral("claude-bob-smith"));
        QCOMPARE(launchers.launchers[1].configDirectory, home() + "/.claude-bob-smith");
        QCOMPARE(launchers.launchers[2].command, QStringLiteral("claude-account"));
        QCOMPARE(launchers.activeAccount, std::optional(work.id));
        QCOMPARE(calls, 3);

        // The default folder is free again once its launcher is gone.
        f.model->removeLauncher(work.id);
        // Removing the active launcher passes the role to one that remains, here the account added
        // second.
        QCOMPARE(f.model->claudeCode().launchers.activeAccount, std::optional(mail.id));
        QVERIFY(!QFile::exists(launchers.binDirectory + "/claude-work"));
        f.model->addLauncher(work);
        QCOMPARE(f.model->launcher(work.id)->configDirectory, defaultFolder());
    }

    // With no other launcher to take over, the active account is cleared instead of naming an
    // account that has no launcher.
    void removingTheLastLauncherLeavesNoActiveAccount()
    {
        const auto a = account("a", ProviderID::claude, "a", QStringLiteral("A"));
        Fixture f({a});
        f.model->addLauncher(a);
        f.model->removeLauncher(a.id);
        QVERIFY(f.model->claudeCode().launchers.launchers.isEmpty());
        QVERIFY(!f.model->claudeCode().launchers.activeAccount);
    }

    // An empty error column marks a name that must be accepted. Keeping the launcher's own command
    // is one of these: the check for duplicates has to leave out the launcher being renamed.
    void renaming_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("other launcher's command") << "claude-b" << "Another launcher is already called claude-b.";
        QTest::newRow("claude-auto") << "claude-auto"
                                     << "“claude-auto” can't be used as a command name. Use letters, digits, - or _.";
        QTest::newRow("empty") << "" << "“” can't be used as a command name. Use letters, digits, - or _.";
        QTest::newRow("blank") << "my claude" << "“my claude” can't be used as a command name. Use letters, digits, - or _.";
        QTest::newRow("own command") << "claude-a" << "";
        QTest::newRow("new name") << "cc" << "";
    }
    // An accepted name changes the command but not the folder, so the launcher keeps working with
    // the same configuration. A refused name leaves the whole state as it was and runs no
    // callback.
    void renaming()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        const auto a = account("a", ProviderID::claude, "a", QStringLiteral("A"));
        const auto b = account("b", ProviderID::claude, "b", QStringLiteral("B"));
        Fixture f({a, b});
        f.model->addLauncher(a);
        f.model->addLauncher(b);
        const auto before = f.model->claudeCode();
        int calls = 0;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &) { ++calls; };
        f.model->renameLauncher(a.id, name);
        if (error.isEmpty()) {
            QVERIFY(!f.model->claudeCodeError());
            QCOMPARE(calls, 1);
            QCOMPARE(f.model->launcher(a.id)->command, name);
            QCOMPARE(f.model->launcher(a.id)->configDirectory, before.launchers.launchers[0].configDirectory);
        } else {
            QCOMPARE(f.model->claudeCodeError(), std::optional(error));
            QCOMPARE(calls, 0);
            QCOMPARE(f.model->claudeCode(), before);
        }
    }

    // The new launcher is stored only if its files could be written. With a relative bin folder,
    // both addLauncher and setActiveLauncher fail, and the state stays equal to the one set
    // before.
    void failedWriteKeepsThePreviousLaunchers()
    {
        const auto a = account("a", ProviderID::claude, "a", QStringLiteral("A"));
        Fixture f({a});
        auto state = f.model->claudeCode();
        state.launchers.binDirectory = QStringLiteral("relative/bin");
        f.model->setClaudeCode(state);
        int calls = 0;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &) { ++calls; };
        f.model->addLauncher(a);
        QVERIFY(f.model->claudeCodeError());
        QCOMPARE(f.model->claudeCode(), state);
        QCOMPARE(calls, 0);
        QVERIFY(!f.model->setActiveLauncher(a.id));

        state.launchers.binDirectory = home() + "/bin";
        f.model->setClaudeCode(state);
        f.model->addLauncher(a);
        QVERIFY(!f.model->claudeCodeError());
        // Counts the successful add alone; neither of the two failed calls above nor the second
        // setClaudeCode ran the callback.
        QCOMPARE(calls, 1);
    }

    // An account can be made active before it has a launcher. The active file then names the
    // default folder, as one line ending in a newline.
    void activeLauncherWithoutALauncher()
    {
        const auto a = account("a", ProviderID::claude, "a");
        Fixture f({a});
        QVERIFY(f.model->setActiveLauncher(a.id));
        QCOMPARE(f.model->claudeCode().launchers.activeAccount, std::optional(a.id));
        QFile active(f.model->activeFilePath());
        QVERIFY(active.open(QIODevice::ReadOnly));
        QCOMPARE(active.readAll(), (defaultFolder() + "\n").toUtf8());
        f.model->setAutoSwitch(true);
        QVERIFY(f.model->claudeCode().launchers.autoSwitch);
    }

    // A launcher added while the status line is installed gets it in its own folder as well. The
    // order matters: the first launcher comes before the install and adds no record, the second
    // comes after it and does.
    void newLauncherFoldersGetTheStatusLineWhileItIsInUse()
    {
        const auto a = account("a", ProviderID::claude, "a", QStringLiteral("A"));
        const auto b = account("b", ProviderID::claude, "b", QStringLiteral("B"));
        Fixture f({a, b});
        f.model->addLauncher(a); // not in use yet: nothing installed
        QVERIFY(f.model->claudeCode().statuslineInstalls.isEmpty());
        f.model->installStatusline();
        f.model->addLauncher(b);
        QCOMPARE(folders(f.model->claudeCode().statuslineInstalls), (QStringList{defaultFolder(), home() + "/.claude-b"}));
        QVERIFY(QFile::exists(home() + "/.claude-b/tallybird-statusline.sh"));
        f.model->setAutoSwitch(true); // already recorded: installed once
        QCOMPARE(f.model->claudeCode().statuslineInstalls.size(), 2);
    }

    // ---- Auto-start ----

    void autoStartAccountDefaultsToTheFirstClaudeAccount()
    {
        Fixture f({account("c", ProviderID::codex, "c"), account("a", ProviderID::claude, "a"),
                   account("b", ProviderID::claude, "b")});
        int calls = 0;
        f.model->onClaudeCodeChange = [&](const ClaudeCodeState &) { ++calls; };
        f.model->updateAutoStart([](ClaudeCodeIntegration::AutoStartSettings &s) { s.weekdaysOnly = true; });
        QCOMPARE(f.model->claudeCode().autoStart.account, std::optional(AccountID("a")));
        QCOMPARE(calls, 1);
        f.model->updateAutoStart([](ClaudeCodeIntegration::AutoStartSettings &s) { s.account = AccountID("zz"); });
        QCOMPARE(f.model->claudeCode().autoStart.account, std::optional(AccountID("zz")));

        Fixture none({account("c", ProviderID::codex, "c")});
        none.model->updateAutoStart([](ClaudeCodeIntegration::AutoStartSettings &s) { s.isEnabled = true; });
        QVERIFY(!none.model->claudeCode().autoStart.account);
    }

    // The answer has three values: empty while there is no account or no snapshot for it, true if
    // the snapshot has a running session window, false if it has none. With no account chosen, the
    // first one, "a", is used.
    void sessionWindowOfTheAutoStartAccount()
    {
        const auto a = account("a", ProviderID::claude, "a");
        const auto b = account("b", ProviderID::claude, "b");
        Fixture empty;
        QCOMPARE(empty.model->autoStartAccountHasSessionWindow(), std::optional<bool>());
        Fixture f({a, b});
        QCOMPARE(f.model->autoStartAccountHasSessionWindow(), std::optional<bool>());
        f.store->setSnapshots({{a.id, snapshot(a, {reading("claude.session", 10, true)})},
                               {b.id, snapshot(b, {reading("claude.weekly", 10)})}});
        QCOMPARE(f.model->autoStartAccountHasSessionWindow(), std::optional(true));
        f.model->updateAutoStart([&](ClaudeCodeIntegration::AutoStartSettings &s) { s.account = b.id; });
        QCOMPARE(f.model->autoStartAccountHasSessionWindow(), std::optional(false));
        // An account no longer signed in counts as none.
        f.model->updateAutoStart([&](ClaudeCodeIntegration::AutoStartSettings &s) { s.account = AccountID("gone"); });
        QCOMPARE(f.model->autoStartAccountHasSessionWindow(), std::optional(true));
    }

    // The list is filtered but not sorted: b, c, a gives b, a. The default account for auto-start
    // depends on which one comes first.
    void claudeAccountsKeepTheStoreOrder()
    {
        Fixture f({account("b", ProviderID::claude, "b"), account("c", ProviderID::codex, "c"),
                   account("a", ProviderID::claude, "a")});
        const auto accounts = f.model->claudeAccounts();
        QCOMPARE(accounts.size(), 2);
        QCOMPARE(accounts[0].id, AccountID("b"));
        QCOMPARE(accounts[1].id, AccountID("a"));
    }
};

// Supplies main for this test program. The .moc file is included below because the Q_OBJECT class
// is declared in this .cpp and not in a header.
QTEST_MAIN(TestSettingsModelClaudeCode)
#include "tst_SettingsModelClaudeCode.moc"
