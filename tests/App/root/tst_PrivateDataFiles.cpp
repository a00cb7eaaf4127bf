// test-timeout: 120
// The data folder as an earlier build or another tool may have left it:
// the folder 0755 and its files 0644 (e-mails, account ids and usage
// readable by every user). The next save of each file makes it 0600 and
// the folder 0700.
#include "RootHarness.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The permission bits at `path` (after symlinks), or -1.
int modeOf(const QString &path)
{
    // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
    // file's 0100600 becomes 0600.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Like stat(), chmod() follows symlinks, and the umask does not alter the mode it sets. False when
// the call fails.
bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QString octal(int mode)
{
    // Modes are compared as octal text so that a failure reads 644 against 600 and not 420 against
    // 384.
    return QString::number(mode, 8);
}

// Which document saveAgain() makes the root write; one value for each entry of the list below.
enum class Save { accounts, settings, layout, shortcuts, history };

// All of these are opened up to 0644 before each row, whichever one the row then saves.
const QStringList documents{QStringLiteral("accounts.json"), QStringLiteral("settings.json"),
                            QStringLiteral("menubar-layout.json"), QStringLiteral("shortcuts.json"),
                            QStringLiteral("history.jsonl")};

} // namespace

// Lets the enum be a test data column. The macro has to stand outside any namespace and after the
// full definition.
Q_DECLARE_METATYPE(Save)

class PrivateDataFilesTest : public QObject {
    Q_OBJECT
private:
    // A first run that saves every document once, as it is then left.
    static void firstRun(RootHarness &rig)
    {
        rig.seed({RootHarness::claude()});
        auto *root = rig.build();
        rig.startAndRunFirstPass();
        rig.waitIdle();
        UsageEngine::AppSettings settings = root->settings();
        settings.setRefreshInterval(600);
        root->applySettings(settings);
        MenuBarUI::MenuBarLayout layout = root->layout();
        // Flipping the flag always gives a layout that differs from the current one, whatever the
        // default is.
        layout.appearance.showsTimeMarker = !layout.appearance.showsTimeMarker;
        root->setLayout(layout);
        Shortcuts::ShortcutSettings shortcuts;
        shortcuts.refreshNow = Shortcuts::KeyCombo{0x61, Shortcuts::KeyCombo::controlKey};
        root->setShortcuts(shortcuts);
        // The root is gone before the files are touched, so it cannot write them again after their
        // modes have been changed.
        rig.root.reset();
    }

    // Makes the root save the document once more.
    static void saveAgain(RootHarness &rig, Save save)
    {
        App::CompositionRoot *root = rig.root.get();
        switch (save) {
        case Save::accounts: {
            UsageEngine::AccountList accounts = root->store()->accounts();
            // Needs at least one account, which firstRun() seeded. The nickname is what the last
            // start looks for.
            accounts.first().nickname = QStringLiteral("Work");
            root->updateAccounts(accounts);
            break;
        }
        case Save::settings: {
            UsageEngine::AppSettings settings = root->settings();
            // Differs from the 600 that firstRun() saved, so this is a real change and can be told
            // apart when read back.
            settings.setRefreshInterval(900);
            root->applySettings(settings);
            break;
        }
        case Save::layout: {
            MenuBarUI::MenuBarLayout layout = root->layout();
            layout.appearance.showsTimeMarker = !layout.appearance.showsTimeMarker;
            root->setLayout(layout);
            break;
        }
        case Save::shortcuts:
            // Empty shortcuts differ from the one firstRun() set, so there is something to save.
            root->setShortcuts({});
            break;
        // History has no setter on the root; it is written as the result of a usage pass.
        case Save::history:
            // Past the heartbeat every window is recorded again.
            rig.clock->advance(UsageEngine::HistoryStore::heartbeat + 1);
            root->refreshNow();
            rig.waitIdle();
            break;
        }
    }

private Q_SLOTS:
    void everySaveMakesFileAndFolderPrivate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Save>("save");
        // How the file stands before the save: "0644", "missing", or "symlink"
        // (a symlink to a 0644 file outside the folder).
        QTest::addColumn<QString>("before");
        QTest::newRow("accounts.json") << QStringLiteral("accounts.json") << Save::accounts << QStringLiteral("0644");
        QTest::newRow("settings.json") << QStringLiteral("settings.json") << Save::settings << QStringLiteral("0644");
        QTest::newRow("menubar-layout.json")
            << QStringLiteral("menubar-layout.json") << Save::layout << QStringLiteral("0644");
        QTest::newRow("shortcuts.json") << QStringLiteral("shortcuts.json") << Save::shortcuts << QStringLiteral("0644");
        // The two plain history rows take different paths: here lines are added to an existing
        // file, in the next row the file has to be created.
        QTest::newRow("history.jsonl appended")
            << QStringLiteral("history.jsonl") << Save::history << QStringLiteral("0644");
        QTest::newRow("history.jsonl first lines")
            << QStringLiteral("history.jsonl") << Save::history << QStringLiteral("missing");
        QTest::newRow("accounts.json through a symlink")
            << QStringLiteral("accounts.json") << Save::accounts << QStringLiteral("symlink");
        QTest::newRow("history.jsonl appended through a symlink")
            << QStringLiteral("history.jsonl") << Save::history << QStringLiteral("symlink");
    }
    void everySaveMakesFileAndFolderPrivate()
    {
        QFETCH(QString, name);
        QFETCH(Save, save);
        QFETCH(QString, before);
        // Each row begins with no data folder, so modes and links from the row before cannot carry
        // over.
        QDir(RootHarness::dataFolder()).removeRecursively();
        // Lives to the end of the test, because both later rigs use its tokens.
        RootHarness first;
        firstRun(first);
        for (const QString &document : documents)
            QVERIFY2(QFile::exists(RootHarness::file(document)), qPrintable(document));

        // As an earlier build left them.
        const QString folder = RootHarness::dataFolder();
        QVERIFY(setMode(folder, 0755));
        for (const QString &document : documents)
            QVERIFY(setMode(RootHarness::file(document), 0644));
        const QString path = RootHarness::file(name);
        // Outside the data folder, and kept until the function ends so that the last start can
        // still read through the link.
        QTemporaryDir elsewhere;
        QString target = path;
        if (before == QLatin1String("missing")) {
            QVERIFY(QFile::remove(path));
        } else if (before == QLatin1String("symlink")) {
            // The real file moves away and a link takes its place, so the mode to check is that of
            // the moved file.
            target = elsewhere.filePath(name);
            QVERIFY(QFile::rename(path, target));
            QVERIFY(QFile::link(target, path));
        }

        RootHarness rig;
        // Nothing is seeded this time: the account comes from the saved accounts.json, and the
        // shared tokens let it fetch.
        rig.tokens = first.tokens;
        rig.build();
        rig.startAndRunFirstPass();
        rig.waitIdle();
        saveAgain(rig, save);
        // Waits, since the write may come after saveAgain() returns. For a symlink row this is the
        // file outside the folder.
        QTRY_COMPARE(octal(modeOf(target)), octal(0600));
        QCOMPARE(octal(modeOf(folder)), octal(0700));
        // A save that replaced the path itself would turn the link into a plain file and leave the
        // real one stale.
        QCOMPARE(QFileInfo(path).isSymLink(), before == QLatin1String("symlink"));
        // Saved indeed: the next start reads what was saved.
        rig.root.reset();
        // A third root on the same folder, so the values below come from disk and not from memory.
        RootHarness next;
        next.tokens = first.tokens;
        auto *root = next.build();
        switch (save) {
        case Save::accounts:
            QCOMPARE(root->store()->accounts().first().nickname, std::optional<QString>(QStringLiteral("Work")));
            break;
        case Save::settings:
            QCOMPARE(root->settings().refreshInterval(), 900.0);
            break;
        case Save::shortcuts:
            QCOMPARE(root->shortcuts(), Shortcuts::ShortcutSettings{});
            break;
        case Save::layout:
        case Save::history:
            break;
        }
    }
};

QTEST_MAIN(PrivateDataFilesTest)
#include "tst_PrivateDataFiles.moc"
