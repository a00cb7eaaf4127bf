// Claude Code's settings.json: the careful editor (no rewrite without a
// change, backups never overwritten, pretty sorted output with plain
// slashes), the status line installer (foreign status line remembered and
// restored, files not made by us left alone) and the removal of the former
// hook entries.
#include "ClaudeCodeIntegration/ClaudeSettingsFile.h"
#include "ClaudeCodeIntegration/FolderPath.h"
#include "ClaudeCodeIntegration/LegacyHooks.h"
#include "ClaudeCodeIntegration/Statusline.h"
#include "ClaudeCodeIntegration/StatuslineInstaller.h"
#include "ClaudeCodeTestSupport.h"
#include "Persistence/FileError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace ClaudeCodeIntegration;
using ClaudeCodeTest::readFile;
using ClaudeCodeTest::writeFile;

namespace {

// Tests pass this fixed moment together with the UTC zone, so a backup made at it ends in exactly
// "20250301-140500" and can be checked by full name. Two edits at the same moment collide on
// purpose, which is how the "-2" suffix comes into play.
const UsageCore::Timestamp now = 1740837900; // 2025-03-01 14:05:00 UTC
const QTimeZone utc = QTimeZone::utc();

// Lists the names sorted and without their folder. A folder that doesn't exist gives an empty list
// too, so an empty result alone doesn't show that the folder is there.
QStringList backupsIn(const QString &folder)
{
    return QDir(folder).entryList({"settings.json.tallybird-backup-*"}, QDir::Files, QDir::Name);
}

// Reads through the class under test and returns parsed values, so comparisons made with it ignore
// spacing and key order. A missing file reads as an empty object; tests that care about the file's
// existence or its exact bytes check those separately.
QJsonObject settingsIn(const QString &folder)
{
    return ClaudeSettingsFile::forConfigDirectory(folder).read();
}

} // namespace

// Qt Test runs the private slots one by one and feeds a slot named like another plus "_data" into
// its partner, once for each row. Tests that write files do so in a QTemporaryDir of their own, so
// none relies on what another left behind.
class TestClaudeSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stamp();
    void defaultFolderIgnoresEnvironment();
    void readTable_data();
    void readTable();
    void unchangedContentIsNotRewritten();
    void missingFileCreatedOnlyOnChange();
    void writtenForm();
    void backupsAreNeverOverwritten_data();
    void backupsAreNeverOverwritten();
    void editErrorWritesNothing();

    void installIntoEmptyFolder();
    void installRemembersAndUninstallRestores_data();
    void installRemembersAndUninstallRestores();
    void installTwiceChangesNothing();
    void installOverLegacyScript();
    void uninstallLeavesUsersNewLine();
    void foreignScriptIsLeftAlone();
    void unusableFolderRefused_data();
    void unusableFolderRefused();
    void statusTable();
    void refreshLegacyScript();

    void hooksPresent_data();
    void hooksPresent();
    void hooksRemoved();
    void hooksRemoveWithoutSettings();
};

void TestClaudeSettings::stamp()
{
    QCOMPARE(ClaudeSettingsFile::stamp(now, utc), QStringLiteral("20250301-140500"));
    // New York is still on winter time on 1 March, five hours behind UTC, so 14:05 becomes 09:05.
    // The zone argument decides the stamp, not the machine's own zone.
    QCOMPARE(ClaudeSettingsFile::stamp(now, QTimeZone(QByteArrayLiteral("America/New_York"))),
             QStringLiteral("20250301-090500"));
    // A default-constructed QLocale copies the current default, which is kept here to be put back.
    // Egyptian Arabic formats numbers with its own digits, so a stamp built through the default
    // locale would no longer be plain ASCII.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    // The extra 0.9 seconds must be cut off rather than rounded up: 14:05:00.9 still gives 140500,
    // not 140501.
    QCOMPARE(ClaudeSettingsFile::stamp(now + 0.9, utc), QStringLiteral("20250301-140500"));
    QLocale::setDefault(previous);
}

void TestClaudeSettings::defaultFolderIgnoresEnvironment()
{
    // The variable points somewhere else while the default is asked for, and the answer must still
    // be ".claude" in the home folder. It is unset afterwards because the environment is shared by
    // the whole process.
    qputenv("CLAUDE_CONFIG_DIR", "/elsewhere");
    QCOMPARE(ClaudeSettingsFile::defaultConfigDirectory(), QDir::homePath() + "/.claude");
    qunsetenv("CLAUDE_CONFIG_DIR");
}

void TestClaudeSettings::readTable_data()
{
    QTest::addColumn<QByteArray>("content"); // "<none>": no file
    QTest::addColumn<QByteArray>("expected"); // "<fail>": notAnObject
    QTest::newRow("missing") << QByteArray("<none>") << QByteArray("{}");
    QTest::newRow("empty") << QByteArray("") << QByteArray("{}");
    // A file holding nothing but whitespace counts as an empty object, not as broken JSON, so it
    // can be edited like a new one.
    QTest::newRow("blanks and breaks") << QByteArray(" \n\t\r\n ") << QByteArray("{}");
    QTest::newRow("object") << QByteArray(R"({"a":[1,{"b":null}]})") << QByteArray(R"({"a":[1,{"b":null}]})");
    // Well-formed JSON with a root other than an object fails in the same way as text that doesn't
    // parse.
    QTest::newRow("array") << QByteArray("[1]") << QByteArray("<fail>");
    QTest::newRow("string") << QByteArray("\"x\"") << QByteArray("<fail>");
    QTest::newRow("invalid") << QByteArray("{\"a\":") << QByteArray("<fail>");
}

void TestClaudeSettings::readTable()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    if (content != "<none>")
        QVERIFY(writeFile(path, content));
    const ClaudeSettingsFile file(path);
    if (expected == "<fail>") {
        // A plain try block is used because the caught value is examined, both for equality and
        // for its message. QFAIL returns from the test instead of throwing, so it can't land in
        // the catch.
        try {
            file.read();
            QFAIL("no failure");
        } catch (const ClaudeSettingsFile::Failure &failure) {
            QVERIFY(failure == ClaudeSettingsFile::Failure::notAnObject(path));
            QCOMPARE(failure.description(),
                     path + " isn't a JSON object, so it was left unchanged. Fix or remove it, then try again.");
        }
        // An edit writes nothing and makes no backup.
        QVERIFY_THROWS_EXCEPTION(ClaudeSettingsFile::Failure,
                                 file.update(now, [](QJsonObject &o) { o.insert("x", 1); }, utc));
        QCOMPARE(readFile(path), content);
        QVERIFY(backupsIn(dir.path()).isEmpty());
    } else {
        QCOMPARE(file.read(), json(expected.constData()).toObject());
    }
}

void TestClaudeSettings::unchangedContentIsNotRewritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    const QByteArray odd = "{ \"b\":1,   \"a\" : \"x/y\" }";
    QVERIFY(writeFile(path, odd));
    // The edit stores the double 1.0 over the integer 1. That has to count as no change: the
    // comparison is by JSON value, so the odd spacing and the unsorted keys survive untouched and
    // no backup appears.
    const auto backup = ClaudeSettingsFile(path).update(now, [](QJsonObject &o) { o.insert("b", 1.0); }, utc);
    QVERIFY(!backup);
    QCOMPARE(readFile(path), odd);
    QVERIFY(backupsIn(dir.path()).isEmpty());
}

void TestClaudeSettings::missingFileCreatedOnlyOnChange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deep/er/settings.json");
    // An edit that leaves the empty object empty must not even create the parent folders
    // "deep/er". The same call with a real change creates them along with the file.
    QVERIFY(!ClaudeSettingsFile(path).update(now, [](QJsonObject &) {}, utc));
    QVERIFY(!QFileInfo::exists(dir.filePath("deep")));
    // The result is empty here as well, though a file is written: there was no earlier file to
    // back up. An empty result therefore doesn't mean that nothing changed.
    QVERIFY(!ClaudeSettingsFile(path).update(now, [](QJsonObject &o) { o.insert("a", 1); }, utc));
    // Compared byte for byte: two spaces of indentation, a space before the colon and a final line
    // feed.
    QCOMPARE(readFile(path), QByteArray("{\n  \"a\" : 1\n}\n"));
}

void TestClaudeSettings::writtenForm()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    // A blank file reads as an empty object but still exists, so unlike a missing file it is
    // backed up, byte for byte, before the first write.
    QVERIFY(writeFile(path, "\n \n"));
    const auto backup = ClaudeSettingsFile(path).update(
        now,
        [](QJsonObject &o) {
            // Members go in out of order, "zeta" before "alpha" and "b" before "a", to show that
            // the output is sorted at both levels. The value "/x/y" covers slashes, and the array
            // covers a boolean, a null and a fraction.
            o.insert("zeta", QJsonObject {{"b", 1}, {"a", "/x/y"}});
            o.insert("alpha", QJsonArray {true, QJsonValue(), 2.5});
        },
        utc);
    QCOMPARE(backup, std::optional<QString>(path + ".tallybird-backup-20250301-140500"));
    QCOMPARE(readFile(*backup), QByteArray("\n \n"));
    const QByteArray written = readFile(path);
    QCOMPARE(written, ClaudeCodeTest::golden("settings-written.json", written));
    // Exactly one line feed ends the file, so repeated edits don't pile up blank lines.
    QVERIFY(written.endsWith("}\n") && !written.endsWith("\n\n"));
}

// A "%1" in the folder's name is part of the name, not a placeholder.
void TestClaudeSettings::backupsAreNeverOverwritten_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain folder") << QString();
    // If the path were used as a pattern for QString::arg, "%1" and "%2" in the folder's name
    // would be taken for placeholders and the backup would get a wrong path.
    QTest::newRow("percent signs in the folder") << QStringLiteral("/a%1b%2c");
}

void TestClaudeSettings::backupsAreNeverOverwritten()
{
    QFETCH(QString, folder);
    QTemporaryDir tmp;
    QVERIFY(QDir().mkpath(tmp.path() + folder));
    QDir dir(tmp.path() + folder);
    const QString path = dir.filePath("settings.json");
    QVERIFY(writeFile(path, "{\"n\":0}"));
    const ClaudeSettingsFile file(path);
    QStringList made;
    // Three edits share one timestamp. Each changes "n", so each returns a backup and the optional
    // may be dereferenced; an unchanged edit would return none.
    for (int n = 1; n <= 3; ++n)
        made.append(*file.update(now, [n](QJsonObject &o) { o.insert("n", n); }, utc));
    const QString base = path + ".tallybird-backup-20250301-140500";
    QCOMPARE(made, (QStringList {base, base + "-2", base + "-3"}));
    // A backup holds the state before its edit: the first has n = 0 in its original bytes, "-2"
    // has 1 and "-3" has 2, while the live file ends at 3. Later backups take a new number instead
    // of replacing an older one.
    QCOMPARE(readFile(base), QByteArray("{\"n\":0}"));
    QCOMPARE(json(readFile(base + "-2").constData()).toObject().value("n").toInt(), 1);
    QCOMPARE(json(readFile(base + "-3").constData()).toObject().value("n").toInt(), 2);
    QCOMPARE(settingsIn(dir.path()).value("n").toInt(), 3);
}

void TestClaudeSettings::editErrorWritesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    QVERIFY(writeFile(path, "{}"));
    // The edit changes its object first and throws afterwards. The exception must reach the caller
    // with its own type, and the half-made change must be dropped before a backup or a write
    // happens.
    QVERIFY_THROWS_EXCEPTION(FolderPathError, ClaudeSettingsFile(path).update(
                                                  now,
                                                  [](QJsonObject &o) {
                                                      o.insert("a", 1);
                                                      throw FolderPathError("x");
                                                  },
                                                  utc));
    QCOMPARE(readFile(path), QByteArray("{}"));
    QVERIFY(backupsIn(dir.path()).isEmpty());
}

void TestClaudeSettings::installIntoEmptyFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("new/.claude");
    const QString cache = dir.filePath("statusline.txt");
    // Neither "new" nor ".claude" exists yet, so the install has to create the folders, the script
    // and the settings. With no earlier settings there is nothing to remember and nothing to back
    // up.
    const auto result = StatuslineInstaller::install(folder, cache, now, utc);
    QCOMPARE(result.record.configDirectory, folder);
    QVERIFY(!result.record.previousStatusLine);
    QVERIFY(!result.backup);
    const QString script = folder + "/tallybird-statusline.sh";
    QCOMPARE(readFile(script), Statusline::script(cache).toUtf8());
    // The script needs its execute bits because the settings name it as a command to run.
    QCOMPARE(ClaudeCodeTest::fileMode(script), 0755);
    QCOMPARE(settingsIn(folder), (QJsonObject {{"statusLine", Statusline::statusLineSetting(script)}}));
    QCOMPARE(StatuslineInstaller::status(folder, cache), StatuslineStatus::installed());
    // The status depends on the cache path as well: the same files count as installed for the path
    // they were made with and as needing an update for any other, here "other.txt".
    QCOMPARE(StatuslineInstaller::status(folder, dir.filePath("other.txt")), StatuslineStatus::needsUpdate());
}

void TestClaudeSettings::installRemembersAndUninstallRestores_data()
{
    QTest::addColumn<QByteArray>("foreign");
    // The former value is remembered as compact JSON text with sorted keys and slashes written as
    // "\/", unlike the settings file, which keeps plain slashes. So type, command, padding comes
    // back as command, padding, type.
    QTest::addColumn<QString>("remembered");
    QTest::newRow("object") << QByteArray(R"({"type":"command","command":"/u/bin/line.sh","padding":1})")
                            << R"({"command":"\/u\/bin\/line.sh","padding":1,"type":"command"})";
    QTest::newRow("array") << QByteArray(R"([1,"a/b"])") << R"([1,"a\/b"])";
    QTest::newRow("string") << QByteArray(R"("my/line")") << R"("my\/line")";
    QTest::newRow("number") << QByteArray("12.5") << "12.5";
    // A JSON null is a value that was present, so it is remembered as the text "null" and put
    // back. A member that was absent gives an empty optional instead, and uninstalling then
    // removes the member.
    QTest::newRow("null") << QByteArray("null") << "null";
}

void TestClaudeSettings::installRemembersAndUninstallRestores()
{
    QFETCH(QByteArray, foreign);
    QFETCH(QString, remembered);
    QTemporaryDir dir;
    const QString folder = dir.filePath(".claude");
    const QByteArray original = "{\"other\":\"keep/me\",\"statusLine\":" + foreign + "}";
    QVERIFY(writeFile(folder + "/settings.json", original));
    const QString cache = dir.filePath("statusline.txt");
    const auto result = StatuslineInstaller::install(folder, cache, now, utc);
    QCOMPARE(result.record.previousStatusLine, std::optional<QString>(remembered));
    QVERIFY(result.backup);
    QCOMPARE(readFile(*result.backup), original);
    QCOMPARE(settingsIn(folder).value("other").toString(), QStringLiteral("keep/me"));

    // Uninstalling needs only the record, which carries both the folder and the former value. It
    // is a second edit at the same moment, hence the "-2" in the backup's name.
    const auto backup = StatuslineInstaller::uninstall(result.record, now, utc);
    QCOMPARE(backup, std::optional<QString>(folder + "/settings.json.tallybird-backup-20250301-140500-2"));
    // The restored file is compared as parsed JSON, since its layout is now the editor's own. The
    // original bytes survive in the first backup.
    QCOMPARE(settingsIn(folder), json(original.constData()).toObject());
    QVERIFY(!QFileInfo::exists(folder + "/tallybird-statusline.sh"));
}

void TestClaudeSettings::installTwiceChangesNothing()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(".claude");
    const QString cache = dir.filePath("statusline.txt");
    QVERIFY(writeFile(folder + "/settings.json", R"({"statusLine":{"command":"/x/y.sh"}})"));
    StatuslineInstaller::install(folder, cache, now, utc);
    const QByteArray settings = readFile(folder + "/settings.json");
    // Stands in for a script from an earlier version: its second line marks it as ours, so the
    // installer may replace it, though the rest differs from the current text.
    QVERIFY(writeFile(folder + "/tallybird-statusline.sh", "#!/bin/sh\n# Tallybird status line for Claude Code (old)\n"));
    // The later time would give any new backup a different name, so the count of one below proves
    // that the second install made none.
    const auto again = StatuslineInstaller::install(folder, cache, now + 5, utc);
    // Our own line is never remembered as a foreign one, or uninstalling would restore a line that
    // points at a deleted script. Of the two records, only the first carries "/x/y.sh".
    QVERIFY(!again.record.previousStatusLine);
    QVERIFY(!again.backup);
    QCOMPARE(readFile(folder + "/settings.json"), settings);
    QCOMPARE(backupsIn(folder).size(), 1);
    // The script is written again all the same.
    QCOMPARE(readFile(folder + "/tallybird-statusline.sh"), Statusline::script(cache).toUtf8());
}

void TestClaudeSettings::installOverLegacyScript()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(".claude");
    const QString cache = dir.filePath("statusline.txt");
    const QString legacy = folder + "/countwren-statusline.sh";
    QVERIFY(writeFile(legacy, "#!/bin/sh\n# Countwren status line for Claude Code (version 1)\n"));
    QVERIFY(writeFile(folder + "/settings.json", "{\"statusLine\":{\"command\":\"" + legacy.toUtf8() + "\"}}"));
    // A line that points at the former script counts as ours but out of date, not as somebody
    // else's status line.
    QCOMPARE(StatuslineInstaller::status(folder, cache), StatuslineStatus::needsUpdate());
    const auto result = StatuslineInstaller::install(folder, cache, now, utc);
    // The former script's line is replaced without being remembered, because its file is deleted
    // in the same install and restoring the line would leave a dead command.
    QVERIFY(!result.record.previousStatusLine);
    QVERIFY(!QFileInfo::exists(legacy));
    QCOMPARE(StatuslineInstaller::status(folder, cache), StatuslineStatus::installed());
}

void TestClaudeSettings::uninstallLeavesUsersNewLine()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(".claude");
    const QString cache = dir.filePath("statusline.txt");
    const auto result = StatuslineInstaller::install(folder, cache, now, utc);
    QVERIFY(writeFile(folder + "/settings.json", R"({"statusLine":{"command":"/mine.sh"}})"));
    // The settings now name the user's "/mine.sh", so the remembered "old" command must not
    // overwrite it. The settings stay unchanged and no backup is returned, yet our script is still
    // removed.
    QVERIFY(!StatuslineInstaller::uninstall({folder, QStringLiteral("{\"command\":\"old\"}")}, now, utc));
    QCOMPARE(settingsIn(folder), json(R"({"statusLine":{"command":"/mine.sh"}})").toObject());
    QVERIFY(!QFileInfo::exists(folder + "/tallybird-statusline.sh"));
    QCOMPARE(StatuslineInstaller::status(folder, cache), StatuslineStatus::other("/mine.sh"));
    // A remembered text that no longer parses: the member goes.
    StatuslineInstaller::install(folder, cache, now, utc);
    // The install above took over "/mine.sh", but this record is built by hand with unreadable
    // text, so there is nothing to restore. Uninstalling removes the member instead of failing.
    StatuslineInstaller::uninstall({folder, QStringLiteral("{broken")}, now, utc);
    QVERIFY(!settingsIn(folder).contains("statusLine"));
    QCOMPARE(StatuslineInstaller::status(folder, cache), StatuslineStatus::notInstalled());
}

void TestClaudeSettings::foreignScriptIsLeftAlone()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(".claude");
    const QString script = folder + "/tallybird-statusline.sh";
    // The script lacks the marker line, so it is taken for a user's own file even though it has
    // our file name.
    QVERIFY(writeFile(script, "#!/bin/sh\necho mine\n"));
    try {
        StatuslineInstaller::install(folder, dir.filePath("c.txt"), now, utc);
        QFAIL("installed over a foreign file");
    } catch (const ForeignFileError &error) {
        QCOMPARE(error.description(), script + " already exists and wasn't made by Tallybird, so it was left alone.");
    }
    QCOMPARE(readFile(script), QByteArray("#!/bin/sh\necho mine\n"));
    // The refusal comes before the settings are touched; otherwise they would point at a script
    // that isn't ours.
    QVERIFY(!QFileInfo::exists(folder + "/settings.json"));
    // Uninstalling never deletes it either.
    StatuslineInstaller::uninstall({folder, std::nullopt}, now, utc);
    QVERIFY(QFileInfo::exists(script));
}

void TestClaudeSettings::unusableFolderRefused_data()
{
    // A folder must be an absolute path without control characters. The last three rows cover a
    // line feed, the escape character and U+0085, which lies in the second control range, above
    // ASCII.
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty") << QString();
    QTest::newRow("relative") << QStringLiteral("rel/.claude");
    QTest::newRow("line feed") << QStringLiteral("/tmp/a\nb");
    QTest::newRow("escape") << QStringLiteral("/tmp/a\x1b");
    QTest::newRow("C1") << QStringLiteral("/tmp/a\u0085");
}

void TestClaudeSettings::unusableFolderRefused()
{
    QFETCH(QString, folder);
    try {
        StatuslineInstaller::install(folder, "/tmp/c.txt", now, utc);
        QFAIL("accepted");
    } catch (const FolderPathError &error) {
        QCOMPARE(error.description(), QStringLiteral("“%1” isn't a usable folder path.").arg(folder));
    }
    // Uninstalling and removing the hooks refuse the same folders with the same exception, whereas
    // asking for the status doesn't throw and reports "not installed".
    QVERIFY_THROWS_EXCEPTION(FolderPathError, StatuslineInstaller::uninstall({folder, std::nullopt}, now, utc));
    QVERIFY_THROWS_EXCEPTION(FolderPathError, LegacyHooks::remove(folder, now, utc));
    QCOMPARE(StatuslineInstaller::status(folder, "/tmp/c.txt"), StatuslineStatus::notInstalled());
    // A relative path would be resolved against the working directory, so this makes sure that
    // nothing was created there.
    QVERIFY(!QFileInfo::exists("rel"));
}

void TestClaudeSettings::statusTable()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(".claude");
    const QString cache = dir.filePath("c.txt");
    QCOMPARE(StatuslineInstaller::status(folder, cache), StatuslineStatus::notInstalled());
    // The steps build on one another in the same folder. Settings that can't be read as an object
    // give a status of "not installed" rather than an exception.
    QVERIFY(writeFile(folder + "/settings.json", "[1]"));
    QCOMPARE(StatuslineInstaller::status(folder, cache), StatuslineStatus::notInstalled());
    QVERIFY(writeFile(folder + "/settings.json", R"({"statusLine":{"command":"/a b.sh"}})"));
    QCOMPARE(StatuslineInstaller::status(folder, cache), StatuslineStatus::other("/a b.sh"));
    QVERIFY(writeFile(folder + "/settings.json", R"({"statusLine":"echo hi"})"));
    // A status line that is a bare string has no command member to show, so a general wording
    // takes its place.
    QCOMPARE(StatuslineInstaller::status(folder, cache), StatuslineStatus::other("a custom status line"));
    StatuslineInstaller::install(folder, cache, now, utc);
    QCOMPARE(StatuslineInstaller::status(folder, cache), StatuslineStatus::installed());
    // The settings still name our script, but the file is gone. Both have to be right for
    // "installed", so this asks for an update.
    QFile::remove(folder + "/tallybird-statusline.sh");
    QCOMPARE(StatuslineInstaller::status(folder, cache), StatuslineStatus::needsUpdate());
}

void TestClaudeSettings::refreshLegacyScript()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(".claude");
    const QString cache = dir.filePath("c.txt");
    const QString legacy = folder + "/countwren-statusline.sh";
    // The line names a script with the current name, so there is no former one to refresh and the
    // call returns false.
    QVERIFY(writeFile(folder + "/settings.json", R"({"statusLine":{"command":"/x/tallybird-statusline.sh"}})"));
    QVERIFY(!StatuslineInstaller::refreshLegacyScript(folder, cache));
    QVERIFY(writeFile(folder + "/settings.json", "{\"statusLine\":{\"command\":\"" + legacy.toUtf8() + "\"}}"));
    QVERIFY(!StatuslineInstaller::refreshLegacyScript(folder, cache)); // no file
    QVERIFY(writeFile(legacy, "#!/bin/sh\n# Countwren status line for Claude Code (version 1)\n"));
    // All conditions now hold: the settings name the former script, the file exists, it has the
    // former marker and its text is out of date. The new text goes in under the old name, so the
    // path in the settings keeps working.
    QVERIFY(StatuslineInstaller::refreshLegacyScript(folder, cache));
    QCOMPARE(readFile(legacy), Statusline::script(cache).toUtf8());
    QVERIFY(QFileInfo(legacy).isExecutable());
    QVERIFY(!StatuslineInstaller::refreshLegacyScript(folder, cache)); // already current
    // A hand-written file of that name is not ours to rewrite.
    QVERIFY(writeFile(legacy, "#!/bin/sh\necho mine\n"));
    QVERIFY(!StatuslineInstaller::refreshLegacyScript(folder, cache));
    // Uninstalling takes the former line out too, and then its script.
    QVERIFY(writeFile(legacy, "#!/bin/sh\n# Countwren status line for Claude Code (version 1)\n"));
    StatuslineInstaller::uninstall({folder, std::nullopt}, now, utc);
    QVERIFY(!settingsIn(folder).contains("statusLine"));
    QVERIFY(!QFileInfo::exists(legacy));
}

void TestClaudeSettings::hooksPresent_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("present");
    QTest::newRow("none") << QByteArray("{}") << false;
    QTest::newRow("hooks not an object") << QByteArray(R"({"hooks":[]})") << false;
    // A command counts as ours when it ends in "/countwren-hook.sh", whatever comes before. The
    // rows below show the limits: an argument after the name or a missing slash before it means no
    // match.
    QTest::newRow("absolute path") << QByteArray(R"({"hooks":{"Stop":[{"hooks":[{"command":"/h/countwren-hook.sh"}]}]}})")
                                   << true;
    QTest::newRow("shell invocation")
        << QByteArray(R"({"hooks":{"Stop":[{"hooks":[{"command":"sh -c x /h/countwren-hook.sh"}]}]}})") << true;
    QTest::newRow("with an argument")
        << QByteArray(R"({"hooks":{"Stop":[{"hooks":[{"command":"/h/countwren-hook.sh stop"}]}]}})") << false;
    QTest::newRow("bare name") << QByteArray(R"({"hooks":{"Stop":[{"hooks":[{"command":"countwren-hook.sh"}]}]}})")
                               << false;
    // One element that isn't an object makes the whole event count as not understood, so even the
    // matching hook beside the 1 isn't reported.
    QTest::newRow("event with a non-object")
        << QByteArray(R"({"hooks":{"Stop":[1,{"hooks":[{"command":"/h/countwren-hook.sh"}]}]}})") << false;
    QTest::newRow("not an object file") << QByteArray("[]") << false;
}

void TestClaudeSettings::hooksPresent()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, present);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("settings.json"), settings));
    QCOMPARE(LegacyHooks::isPresent(dir.path()), present);
}

void TestClaudeSettings::hooksRemoved()
{
    QTemporaryDir dir;
    // "Stop" loses its only hook and goes as a whole. "Pre" loses one hook but keeps its matcher,
    // the user's command and the stray 3. "Empty" goes because it holds nothing, and "Odd" stays
    // because its content isn't understood.
    const QByteArray before = R"({"model":"x",
      "hooks":{
        "Stop":[{"hooks":[{"command":"/h/countwren-hook.sh"}]}],
        "Pre":[{"matcher":"*","hooks":[{"command":"/h/countwren-hook.sh"},{"command":"mine"},3]},
               {"hooks":[{"command":"other"}]}],
        "Empty":[],
        "Odd":[1]
      }})";
    const QByteArray after = R"({"model":"x",
      "hooks":{
        "Pre":[{"matcher":"*","hooks":[{"command":"mine"},3]},{"hooks":[{"command":"other"}]}],
        "Odd":[1]
      }})";
    QVERIFY(writeFile(dir.filePath("settings.json"), before));
    QVERIFY(writeFile(dir.filePath("countwren-hook.sh"), "#!/bin/sh\n"));
    const auto backup = LegacyHooks::remove(dir.path(), now, utc);
    QVERIFY(backup);
    QCOMPARE(readFile(*backup), before);
    QCOMPARE(settingsIn(dir.path()), json(after.constData()).toObject());
    QVERIFY(!QFileInfo::exists(dir.filePath("countwren-hook.sh")));
    QVERIFY(!LegacyHooks::isPresent(dir.path()));

    // The only hook of the only event: "hooks" goes.
    QJsonObject settings = json(R"({"hooks":{"Stop":[{"hooks":[{"command":"/h/countwren-hook.sh"}]}]}})").toObject();
    // Works on the object in memory, without a file or a backup. Removing the hook empties its
    // entry, then "Stop", then "hooks", so the result is {} rather than a chain of empty
    // containers.
    LegacyHooks::removeEntries(settings);
    QCOMPARE(settings, QJsonObject());
}

void TestClaudeSettings::hooksRemoveWithoutSettings()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("countwren-hook.sh"), "#!/bin/sh\n"));
    // Without settings there is nothing to edit, so no backup is returned and no settings file is
    // created, but the leftover hook script is still deleted.
    QVERIFY(!LegacyHooks::remove(dir.path(), now, utc));
    QVERIFY(!QFileInfo::exists(dir.filePath("settings.json")));
    QVERIFY(!QFileInfo::exists(dir.filePath("countwren-hook.sh")));
    // A file that is not an object is left as it is.
    QVERIFY(writeFile(dir.filePath("settings.json"), "[1]"));
    // Here the unreadable file gives an empty result, whereas ClaudeSettingsFile::update throws
    // for the same content.
    QVERIFY(!LegacyHooks::remove(dir.path(), now, utc));
    QCOMPARE(readFile(dir.filePath("settings.json")), QByteArray("[1]"));
}

// Runs the tests without a GUI application, so no display is needed. The .moc file has to be
// included below because a class with Q_OBJECT is defined in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(TestClaudeSettings)
#include "tst_ClaudeSettings.moc"
