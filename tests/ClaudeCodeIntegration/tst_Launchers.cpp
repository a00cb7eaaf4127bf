// Launcher scripts and claude-auto: names, texts (golden files), writing
// and removing them in the bin folder, the active-folder file, folders for
// new launchers, and the choice of the account to switch to.
#include "ClaudeCodeIntegration/AutoSwitch.h"
#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "ClaudeCodeIntegration/FolderPath.h"
#include "ClaudeCodeIntegration/Launchers.h"
#include "ClaudeCodeTestSupport.h"
#include "UsageCore/UsageSnapshot.h"
#include "UsageEngine/UsageStore.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace ClaudeCodeIntegration;
using UsageCore::AccountID;
using ClaudeCodeTest::readFile;
using ClaudeCodeTest::writeFile;

namespace {

Launcher launcher(const char *account, const QString &command, const QString &folder)
{
    return Launcher {AccountID(account), command, folder};
}

// An omitted active account leaves activeAccount empty, which means no account is chosen. The
// folder is stored as given, so a test can hand an empty or relative path through to sync.
LauncherSettings settingsIn(const QString &bin, QList<Launcher> launchers, std::optional<AccountID> active = {})
{
    LauncherSettings settings;
    settings.binDirectory = bin;
    settings.launchers = std::move(launchers);
    settings.activeAccount = active;
    return settings;
}

// Gives the plain files sorted by name, so a test can compare the whole folder with one exact list
// and notice a file too many as well as one missing. A folder that doesn't exist also gives an
// empty list, so its existence has to be checked separately.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

using Peaks = QHash<QString, double>; // account → peak (missing: unknown)

} // namespace

// Qt Test calls the private slots in the order declared here and feeds each slot that has a
// partner ending in _data with that partner's rows. Tests that write files make their own
// QTemporaryDir, so they don't depend on one another's results.
class TestLaunchers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void suggestedCommand_data();
    void suggestedCommand();
    void validCommand_data();
    void validCommand();
    void scriptGoldens();
    void defaultFolderHasNoExport();
    void syncWritesAndRemoves();
    void syncWithoutLaunchers();
    void syncRefusesForeignAndInvalid();
    void syncRefusesUnusableFolders_data();
    void syncRefusesUnusableFolders();
    void upToDate();
    void writeActive();
    void applyRestoresOnFailure();
    void suggestedFolder();
    void scriptsRun();
    void choose_data();
    void choose();
    void peakUsage();
};

// The expected names show the steps: lower case, each run of characters other than ASCII letters
// and digits turned into one hyphen, the prefix put in front, then a number from 2 upwards while
// the name is taken.
void TestLaunchers::suggestedCommand_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Work Account" << QStringList() << "claude-work-account";
    QTest::newRow("taken once") << "Work Account" << QStringList {"claude-work-account"} << "claude-work-account-2";
    QTest::newRow("taken twice") << "Work Account" << QStringList {"claude-work-account", "claude-work-account-2"}
                                 << "claude-work-account-3";
    // Nothing is left of this name once the punctuation is gone, so the word "account" stands in,
    // as it does for an empty name. Without it the command would be the bare prefix.
    QTest::newRow("punctuation only") << " !?. " << QStringList() << "claude-account";
    QTest::newRow("empty") << "" << QStringList() << "claude-account";
    // The accented letter, the blank and the accented capital form one run and so give one hyphen,
    // not three.
    QTest::newRow("non-ASCII letters") << "Zoë Ünal" << QStringList() << "claude-zo-nal";
    // Shows the order of two steps. Collapsing first gives 10 letters, a hyphen, 12 letters and a
    // hyphen, which is 24 characters, and the cut comes there, so the hyphen stays at the end.
    // Cutting the raw text at 24 would stop after the "v" and leave no final hyphen.
    QTest::newRow("cut after collapsing") << "abcdefghij  klmnopqrstuv  wxyz" << QStringList()
                                          << "claude-abcdefghij-klmnopqrstuv-";
    // The taken list is empty, yet the number is added, because claude-auto is the name of the
    // script that sync writes itself.
    QTest::newRow("auto") << "auto" << QStringList() << "claude-auto-2";
    QTest::newRow("e-mail") << "ann.lee@example.com" << QStringList() << "claude-ann-lee-example-com";
}

void TestLaunchers::suggestedCommand()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    QCOMPARE(Launchers::suggestedCommand(name, taken), expected);
}

// A valid name has 1 to 40 characters, made of ASCII letters, digits, hyphen and underscore. The
// rows for 40 and 41 sit on both sides of the upper limit.
void TestLaunchers::validCommand_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("40") << QString(40, u'a') << true;
    QTest::newRow("41") << QString(41, u'a') << false;
    QTest::newRow("empty") << QString() << false;
    // The two reserved names are the program that the scripts start and the shared switching
    // script. The check is case-sensitive, so "Claude" with a capital passes.
    QTest::newRow("claude") << "claude" << false;
    QTest::newRow("claude-auto") << "claude-auto" << false;
    QTest::newRow("Claude") << "Claude" << true;
    QTest::newRow("work_2") << "work_2" << true;
    QTest::newRow("dot") << "my.cmd" << false;
    QTest::newRow("blank") << "my cmd" << false;
    // A command becomes a file name inside the bin folder, so a slash would let it point to some
    // other folder.
    QTest::newRow("slash") << "../x" << false;
    QTest::newRow("non-ASCII") << "zoë" << false;
}

void TestLaunchers::validCommand()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(Launchers::isValidCommand(name), valid);
}

// Compares the scripts as UTF-8 bytes with stored texts, so even a change in blanks or line ends
// shows. The extra checks on the quoted path state the two critical lines directly.
void TestLaunchers::scriptGoldens()
{
    const QByteArray work = Launchers::script(launcher("a", "claude-work", "/home/u/.claude-work")).toUtf8();
    QCOMPARE(work, ClaudeCodeTest::golden("launcher-claude-work", work));
    const QByteArray quote = Launchers::script(launcher("a", "claude-x", "/Users/x/it's")).toUtf8();
    QCOMPARE(quote, ClaudeCodeTest::golden("launcher-quote", quote));
    // In the script's comment line the path stands as it is, since the shell doesn't read quotes
    // there. The line feeds around the text make sure that it fills a whole line.
    QVERIFY(quote.contains("\n# Runs Claude Code with its own config directory: /Users/x/it's\n"));
    // A single quote can't stand inside a single-quoted shell string. The string is therefore
    // closed, a quote with a backslash is added, and the string is opened again: it's becomes
    // 'it'\''s'.
    QVERIFY(quote.contains("\nexport CLAUDE_CONFIG_DIR='/Users/x/it'\\''s'\n"));
    const QByteArray autoScript =
        Launchers::autoScript("/home/u/.local/share/Tallybird/active-claude-config.txt").toUtf8();
    QCOMPARE(autoScript, ClaudeCodeTest::golden("claude-auto", autoScript));
}

// A launcher for the default folder leaves the variable alone instead of setting it to the same
// path. The comparison is by text: the same folder with a slash at the end counts as another one
// and gets the export.
void TestLaunchers::defaultFolderHasNoExport()
{
    const QString home = ClaudeCodeTest::home();
    QVERIFY(!Launchers::script(launcher("a", "c", home + "/.claude")).contains("export"));
    QVERIFY(Launchers::script(launcher("a", "c", home + "/.claude/")).contains("export CLAUDE_CONFIG_DIR="));
}

void TestLaunchers::syncWritesAndRemoves()
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    const QString active = dir.filePath("data/active.txt");
    const auto before = settingsIn(bin, {launcher("a", "claude-a", "/h/.a"), launcher("b", "claude-b", "/h/.b")});
    // The second argument is the settings that were in force before, from which sync learns which
    // scripts may have to go. Here there are none, so this is a first write.
    Launchers::sync(before, std::nullopt, active);
    QCOMPARE(filesIn(bin), (QStringList {"claude-a", "claude-auto", "claude-b"}));
    // The scripts are started by name from the bin folder, so they need the execute bits.
    QCOMPARE(ClaudeCodeTest::fileMode(bin + "/claude-a"), 0755);
    QCOMPARE(readFile(bin + "/claude-auto"), Launchers::autoScript(active).toUtf8());

    // Rename b to c: c written, b removed; a hand-made file stays.
    QVERIFY(writeFile(bin + "/mine", "#!/bin/sh\necho hi\n"));
    // The account b and its folder stay the same and just the command changes. The old script has
    // to be found by its command name in the earlier settings, not by the account.
    const auto after = settingsIn(bin, {launcher("a", "claude-a", "/h/.a"), launcher("b", "claude-c", "/h/.b")});
    Launchers::sync(after, before, active);
    QCOMPARE(filesIn(bin), (QStringList {"claude-a", "claude-auto", "claude-c", "mine"}));

    // A script the former product wrote is ours to overwrite.
    QVERIFY(writeFile(bin + "/claude-a", "#!/bin/sh\n# Generated by Countwren (launcher).\nexit 0\n"));
    // Old and new settings are equal here, yet the script is written again, because the text on
    // disk differs from the wanted one. The marker on the second line is what permits the
    // overwrite.
    Launchers::sync(after, after, active);
    QCOMPARE(readFile(bin + "/claude-a"), Launchers::script(after.launchers.first()).toUtf8());
}

// With no launchers the bin folder is still made, together with its missing parent, but no script
// is put in it, not even claude-auto.
void TestLaunchers::syncWithoutLaunchers()
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("new/bin");
    Launchers::sync(settingsIn(bin, {}), std::nullopt, dir.filePath("a.txt"));
    QVERIFY(QFileInfo(bin).isDir());
    QVERIFY(filesIn(bin).isEmpty());
    // Puts a claude-auto there by hand with the exact generated text. The next sync removes it
    // although it gets no earlier settings, so this removal doesn't depend on knowing what was
    // written before.
    QVERIFY(writeFile(bin + "/claude-auto", Launchers::autoScript(dir.filePath("a.txt")).toUtf8()));
    Launchers::sync(settingsIn(bin, {}), std::nullopt, dir.filePath("a.txt"));
    QVERIFY(filesIn(bin).isEmpty());
}

void TestLaunchers::syncRefusesForeignAndInvalid()
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    // The marker is present but on the third line. Just having it somewhere in the file isn't
    // enough to make the file ours, so a user's script that quotes it is kept.
    QVERIFY(writeFile(bin + "/claude-work", "#!/bin/sh\n# my own\n# Generated by Tallybird (launcher).\n"));
    const auto settings = settingsIn(bin, {launcher("a", "claude-work", "/h/.w")});
    try {
        Launchers::sync(settings, std::nullopt, dir.filePath("a.txt"));
        // Reached only if sync returns without throwing; QFAIL then ends the test.
        QFAIL("overwrote a foreign file");
    } catch (const Launchers::Failure &failure) {
        QVERIFY(failure == Launchers::Failure::notOurs(bin + "/claude-work"));
        QCOMPARE(failure.description(),
                 bin + "/claude-work already exists and wasn't made by Tallybird, so it was left alone.");
    }
    QCOMPARE(readFile(bin + "/claude-work"), QByteArray("#!/bin/sh\n# my own\n# Generated by Tallybird (launcher).\n"));

    // The good launcher stands before the bad one on purpose. The names have to be checked before
    // the first write, or the script "ok" would already be in the folder when the error comes.
    const auto invalid = settingsIn(bin, {launcher("a", "ok", "/h/.w"), launcher("b", "bad name", "/h/.b")});
    try {
        Launchers::sync(invalid, std::nullopt, dir.filePath("a.txt"));
        QFAIL("accepted an invalid name");
    } catch (const Launchers::Failure &failure) {
        QVERIFY(failure == Launchers::Failure::invalidName("bad name"));
        QCOMPARE(failure.description(), QStringLiteral("“bad name” can't be used as a command name. Use letters, "
                                                       "digits, - or _."));
    }
    QVERIFY(!QFileInfo::exists(bin + "/ok"));
}

// The temporary folder doesn't exist yet when the rows are built, so "<tmp>" holds its place until
// the test runs.
void TestLaunchers::syncRefusesUnusableFolders_data()
{
    QTest::addColumn<QString>("bin");
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty bin") << QString() << "/h/.a";
    QTest::newRow("relative bin") << "bin" << "/h/.a";
    // A line feed would end the script's comment line, and the rest of the path would become a
    // line of its own. It would also split the active-folder file, which holds one path on one
    // line.
    QTest::newRow("config folder with a line feed") << "<tmp>" << "/h/.a\nrm -rf ~";
    QTest::newRow("relative config folder") << "<tmp>" << ".a";
}

void TestLaunchers::syncRefusesUnusableFolders()
{
    QFETCH(QString, bin);
    QFETCH(QString, folder);
    QTemporaryDir dir;
    bin.replace("<tmp>", dir.filePath("bin"));
    const auto settings = settingsIn(bin, {launcher("a", "claude-a", folder)}, AccountID("a"));
    QVERIFY_THROWS_EXCEPTION(FolderPathError, Launchers::sync(settings, std::nullopt, dir.filePath("a.txt")));
    QVERIFY(!QFileInfo::exists(dir.filePath("bin")));
    // A relative path would be taken from the current folder of the test process, so that place is
    // checked as well as the temporary one.
    QVERIFY(!QFileInfo::exists("bin"));
    // writeActive writes the config folder, so it must refuse the same paths. The rows with a bad
    // bin folder but a usable config folder are left out here.
    if (!FolderPath::isUsable(folder))
        QVERIFY_THROWS_EXCEPTION(FolderPathError, Launchers::writeActive(settings, dir.filePath("a.txt")));
}

void TestLaunchers::upToDate()
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    const QString active = dir.filePath("a.txt");
    const auto none = settingsIn(bin, {});
    QVERIFY(!Launchers::isUpToDate(none, active));
    Launchers::sync(none, std::nullopt, active);
    // sync with no launchers leaves no claude-auto, while this check wants one, so the two don't
    // agree for an empty list.
    QVERIFY(!Launchers::isUpToDate(none, active)); // claude-auto is always expected
    const auto one = settingsIn(bin, {launcher("a", "claude-a", "/h/.a")});
    Launchers::sync(one, std::nullopt, active);
    QVERIFY(Launchers::isUpToDate(one, active));
    // The script claude-a is still there though these settings don't list it. Surplus files don't
    // count; what matters is that the expected ones exist with the right text.
    QVERIFY(Launchers::isUpToDate(none, active));
    // One added byte is enough, so the check reads the contents and doesn't stop at the file's
    // existence.
    QVERIFY(writeFile(bin + "/claude-a", readFile(bin + "/claude-a") + "#"));
    QVERIFY(!Launchers::isUpToDate(one, active));
}

void TestLaunchers::writeActive()
{
    QTemporaryDir dir;
    const QString active = dir.filePath("data/active-claude-config.txt");
    const auto settings = settingsIn(dir.filePath("bin"), {launcher("a", "claude-a", "/h/.a"),
                                                           launcher("b", "claude-b", "/h/.b")});
    // With no active account the file gets the default config folder instead of staying empty, so
    // its reader finds a path there too. The data folder doesn't exist before this call.
    Launchers::writeActive(settings, active);
    QCOMPARE(readFile(active), (ClaudeSettingsFile::defaultConfigDirectory() + "\n").toUtf8());
    auto withActive = settings;
    withActive.activeAccount = AccountID("b");
    Launchers::writeActive(withActive, active);
    QCOMPARE(readFile(active), QByteArray("/h/.b\n"));
    // An active account that has no launcher is treated like no active account: the default folder
    // replaces "/h/.b" from the write before.
    withActive.activeAccount = AccountID("gone");
    Launchers::writeActive(withActive, active);
    QCOMPARE(readFile(active), (ClaudeSettingsFile::defaultConfigDirectory() + "\n").toUtf8());
}

void TestLaunchers::applyRestoresOnFailure()
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    const QString active = dir.filePath("a.txt");
    const auto before = settingsIn(bin, {launcher("a", "claude-a", "/h/.a")}, AccountID("a"));
    // apply does both jobs, the scripts and the active-folder file, so that they change together
    // or, as shown below, not at all.
    Launchers::apply(before, std::nullopt, active);
    QCOMPARE(readFile(active), QByteArray("/h/.a\n"));

    // Renaming a to b while a foreign file sits at c: b was written, then c
    // failed; b goes again, a stays, the active file is unchanged.
    QVERIFY(writeFile(bin + "/claude-c", "#!/bin/sh\necho mine\n"));
    // The active account changes too, to c. If the file had been written before the scripts were
    // done, it would now name "/h/.c", which the check after the failure would show.
    const auto failing = settingsIn(bin, {launcher("a", "claude-b", "/h/.a"), launcher("c", "claude-c", "/h/.c")},
                                    AccountID("c"));
    QVERIFY_THROWS_EXCEPTION(Launchers::Failure, Launchers::apply(failing, before, active));
    QCOMPARE(filesIn(bin), (QStringList {"claude-a", "claude-auto", "claude-c"}));
    QCOMPARE(readFile(active), QByteArray("/h/.a\n"));
    QCOMPARE(readFile(bin + "/claude-c"), QByteArray("#!/bin/sh\necho mine\n"));

    // A change that goes through removes the old script only at the end.
    const auto renamed = settingsIn(bin, {launcher("a", "claude-b", "/h/.a")}, AccountID("a"));
    // The failed call left the disk as "before" describes it, so "before" is again the right
    // earlier state. The foreign claude-c remains in the list below, since neither settings name
    // it.
    Launchers::apply(renamed, before, active);
    QCOMPARE(filesIn(bin), (QStringList {"claude-auto", "claude-b", "claude-c"}));
}

// The launcher list grows between the calls and takes away one suggestion at a time: first the
// default folder, then a dot with the command name, then the same with -2 and -3.
void TestLaunchers::suggestedFolder()
{
    const QString home = ClaudeCodeTest::home();
    QList<Launcher> launchers;
    QCOMPARE(Launchers::suggestedConfigDirectory("claude-w", launchers), home + "/.claude");
    launchers.append(launcher("a", "claude-a", home + "/.claude"));
    QCOMPARE(Launchers::suggestedConfigDirectory("claude-w", launchers), home + "/.claude-w");
    launchers.append(launcher("b", "claude-x", home + "/.claude-w"));
    QCOMPARE(Launchers::suggestedConfigDirectory("claude-w", launchers), home + "/.claude-w-2");
    launchers.append(launcher("c", "claude-y", home + "/.claude-w-2"));
    QCOMPARE(Launchers::suggestedConfigDirectory("claude-w", launchers), home + "/.claude-w-3");
}

void TestLaunchers::scriptsRun()
{
    // A fake claude in ~/.local/bin reports what it was given.
    const QString home = ClaudeCodeTest::home();
    const QString fake = home + "/.local/bin/claude";
    // Without a colon, ${NAME-unset} gives "unset" only if the variable doesn't exist, so one that
    // is set but empty would look different. The bars show where one argument ends and the next
    // begins.
    QVERIFY(writeFile(fake, "#!/bin/sh\nprintf '%s|%s|%s' \"${CLAUDE_CONFIG_DIR-unset}\" \"$1\" \"$2\"\n"));
    FolderPath::makeExecutable(fake);
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    const QString active = dir.filePath("active.txt");
    // One launcher has the default folder, the other a folder with a quote and a blank, so the
    // shell itself proves the quoting. That folder needn't exist, because the fake merely prints
    // its path.
    auto settings = settingsIn(bin, {launcher("a", "claude-a", home + "/.claude"),
                                     launcher("b", "claude-b", dir.filePath("it's b"))}, AccountID("b"));
    Launchers::apply(settings, std::nullopt, active);
    auto run = [&](const QString &command) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A value inherited from the test's own environment would reach claude-a, which doesn't
        // set the variable, and its output would no longer be "unset".
        env.remove("CLAUDE_CONFIG_DIR");
        process.setProcessEnvironment(env);
        // The arguments go as a list with no shell between, so "x y" arrives as one argument and
        // must still be one after the script has passed it on.
        process.start(bin + u'/' + command, {"x y", "z"});
        // The result isn't looked at: a script that hangs or can't be started gives output that
        // fails the comparison.
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    QCOMPARE(run("claude-a"), QStringLiteral("unset|x y|z"));
    QCOMPARE(run("claude-b"), dir.filePath("it's b") + "|x y|z");
    QCOMPARE(run("claude-auto"), dir.filePath("it's b") + "|x y|z");
    // Just the active account changes, so claude-auto keeps its text and must read the folder file
    // anew on each run. For the default folder it too leaves the variable unset.
    settings.activeAccount = AccountID("a");
    Launchers::apply(settings, settings, active);
    QCOMPARE(run("claude-auto"), QStringLiteral("unset|x y|z"));
    // The fake lies in the home folder, so it wouldn't go away with the temporary one.
    QFile::remove(fake);
}

// A switch needs a known peak of at least 100 for the active account and a candidate with a known
// peak below 100. An empty expected text means stay.
void TestLaunchers::choose_data()
{
    QTest::addColumn<QString>("active");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<Peaks>("peaks");
    QTest::addColumn<QString>("expected");
    const QStringList abcd {"a", "b", "c", "d"};
    QTest::newRow("no active") << QString() << abcd << Peaks {{"b", 10}} << QString();
    QTest::newRow("active unknown") << "a" << abcd << Peaks {{"b", 10}} << QString();
    QTest::newRow("active at 99.9") << "a" << abcd << Peaks {{"a", 99.9}, {"b", 10}} << QString();
    // Of 40, 20 and 20 the lowest value occurs twice, and c wins because it comes before d in the
    // candidate list.
    QTest::newRow("lowest, earlier on a tie") << "a" << abcd << Peaks {{"a", 100}, {"b", 40}, {"c", 20}, {"d", 20}}
                                              << "c";
    QTest::newRow("others used up or unknown") << "a" << abcd << Peaks {{"a", 120}, {"b", 100}, {"c", 150}}
                                               << QString();
    // Comparisons with NaN are false, so it never counts as having reached 100, even though b
    // would be nearly unused.
    QTest::newRow("active not a number") << "a" << abcd
                                         << Peaks {{"a", std::numeric_limits<double>::quiet_NaN()}, {"b", 1}}
                                         << QString();
    QTest::newRow("active not among candidates") << "z" << abcd << Peaks {{"z", 100}, {"d", 5}} << "d";
}

void TestLaunchers::choose()
{
    QFETCH(QString, active);
    QFETCH(QStringList, candidates);
    QFETCH(Peaks, peaks);
    QFETCH(QString, expected);
    QList<AccountID> ids;
    for (const QString &c : candidates)
        ids.append(AccountID(c));
    // An empty text in a row stands for no active account. The lookup returns nothing for a
    // missing key instead of 0, which would make an unknown account look like the best choice.
    const auto result = AutoSwitch::choose(active.isEmpty() ? std::nullopt : std::optional(AccountID(active)), ids,
                                           [&](const AccountID &id) -> std::optional<double> {
                                               const auto it = peaks.constFind(id.rawValue);
                                               return it == peaks.constEnd() ? std::nullopt : std::optional(*it);
                                           });
    QCOMPARE(result ? result->rawValue : QString(), expected);
}

// Account a has a stale 97, a fresh 12 and an amount of money. The stale value is skipped and the
// money is no percentage, so the peak is 12. Account b has just a stale reading and c no snapshot,
// and both give no value.
void TestLaunchers::peakUsage()
{
    using namespace UsageCore;
    auto reading = [](const char *metric, MetricValue value, bool stale) {
        return MetricReading {MetricID(metric), value, std::nullopt, SourceID("t"), 0, stale};
    };
    UsageWindow high;
    high.usedPercent = 97;
    UsageWindow low;
    low.usedPercent = 12;
    MoneyAmount spend;
    spend.used = Decimal::fromString(u"500");
    spend.currency = "USD";
    UsageEngine::UsageStore store;
    UsageEngine::SnapshotMap snapshots;
    snapshots.insert(AccountID("a"), UsageSnapshot(AccountID("a"), ProviderID::claude, std::nullopt,
                                                   {reading("claude.session", high, true),
                                                    reading("claude.weekly", low, false),
                                                    reading("claude.extra", spend, false)},
                                                   0));
    snapshots.insert(AccountID("b"), UsageSnapshot(AccountID("b"), ProviderID::claude, std::nullopt,
                                                   {reading("claude.session", high, true)}, 0));
    store.setSnapshots(snapshots);
    QCOMPARE(AutoSwitch::peakUsage(AccountID("a"), store), std::optional<double>(12));
    QVERIFY(!AutoSwitch::peakUsage(AccountID("b"), store));
    QVERIFY(!AutoSwitch::peakUsage(AccountID("c"), store));
}

// Makes a main function with a QCoreApplication, so no display is needed. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLaunchers)
#include "tst_Launchers.moc"
