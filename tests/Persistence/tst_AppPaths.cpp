/*
 * Checks how the data folder is named, located, taken over from its former name and kept private,
 * using real temporary folders. make() puts one kind of thing at a path and itemAt() reads the
 * kind back, so the migration table can state the situation before and after as pairs of Item
 * values. Every row runs the migration twice to show that the second run changes nothing more.
 * Failures are provoked by passing in a throwing move or by calling the rename directly. The
 * location tests compare with XDG_DATA_HOME and HOME, which the environment has to provide.
 */
#include "Persistence/AppPaths.h"
#include "Persistence/FileError.h"
#include "Platform/HomeDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Persistence::AppPaths;
using Persistence::FileError;

namespace {

// Unscoped, so the values convert to int for the table's columns and back with Item(current).
enum Item { none, folder, file, symlinkToFolder, danglingSymlink };

// The path must not exist yet for the symlink kinds, since creating a link doesn't replace
// anything. The last argument matters only to those two kinds; other callers pass an empty string.
// A failed check in here marks the test as failed but only leaves this helper.
void make(const QString &path, Item item, const QString &elsewhere)
{
    switch (item) {
    case none:
        break;
    case folder: {
        QVERIFY(QDir().mkpath(path));
        // A folder gets one file with known content, so migrate() can tell a real move from a
        // newly created empty folder.
        QFile f(path + "/accounts.json");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"data\":[],\"version\":1}");
        break;
    }
    case file: {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("plain");
        break;
    }
    case symlinkToFolder:
        // The link's target is made first, outside the base folder, so a migration that followed
        // the link would visibly disturb it.
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, path));
        break;
    case danglingSymlink:
        // Linking succeeds although the target isn't there; nothing ever creates it.
        QVERIFY(QFile::link(elsewhere + "/missing", path));
        break;
    }
}

// What is at a path, without following a symlink.
Item itemAt(const QString &path)
{
    const QFileInfo info(path);
    // Asked before exists(), which follows links: a dangling one would otherwise be reported as
    // none.
    if (info.isSymLink())
        return info.exists() ? symlinkToFolder : danglingSymlink;
    if (!info.exists())
        return none;
    return info.isDir() ? folder : file;
}

} // namespace

class AppPathsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names()
    {
        QCOMPARE(AppPaths::folderName(), QStringLiteral("Tallybird"));
        QCOMPARE(AppPaths::legacyFolderName(), QStringLiteral("Countwren"));
        QCOMPARE(AppPaths::supportDirectory(QStringLiteral("/base")), QStringLiteral("/base/Tallybird"));
    }

    void supportDirectoryIsInDataHomeAndNotCreated()
    {
        const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
        QVERIFY(!dataHome.isEmpty());
        QCOMPARE(AppPaths::baseDirectory(), dataHome);
        QCOMPARE(AppPaths::supportDirectory(), dataHome + "/Tallybird");
        // Holds only while nothing in this program has created the folder, and shows that asking
        // for the path has no side effect.
        QVERIFY(!QFileInfo::exists(AppPaths::supportDirectory()));
    }

    void homeDir()
    {
        QCOMPARE(Platform::homeDir(), qEnvironmentVariable("HOME"));
    }

    void migrate_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("former");
        QTest::addColumn<AppPaths::Migration>("result");
        QTest::addColumn<int>("currentAfter");
        QTest::addColumn<int>("formerAfter");
        using M = AppPaths::Migration;
        // The only row that moves anything: the current name is free and the former one is a real
        // folder.
        QTest::newRow("only former: moved") << int(none) << int(folder) << M::moved << int(folder) << int(none);
        QTest::newRow("both: already done") << int(folder) << int(folder) << M::alreadyDone << int(folder)
                                            << int(folder);
        QTest::newRow("only current: already done") << int(folder) << int(none) << M::alreadyDone << int(folder)
                                                    << int(none);
        QTest::newRow("neither: nothing to move") << int(none) << int(none) << M::nothingToMove << int(none)
                                                  << int(none);
        // Whatever occupies the current name blocks the move, even if it is no folder. The former
        // folder then stays where it is.
        QTest::newRow("plain file as current") << int(file) << int(folder) << M::alreadyDone << int(file)
                                               << int(folder);
        // exists() is false for such a link, so a check that follows links would take the name as
        // free and attempt the move.
        QTest::newRow("dangling symlink as current") << int(danglingSymlink) << int(folder) << M::alreadyDone
                                                     << int(danglingSymlink) << int(folder);
        QTest::newRow("symlink as former is not followed")
            << int(none) << int(symlinkToFolder) << M::nothingToMove << int(none) << int(symlinkToFolder);
        QTest::newRow("plain file as former is not moved") << int(none) << int(file) << M::nothingToMove << int(none)
                                                           << int(file);
    }

    void migrate()
    {
        QFETCH(int, current);
        QFETCH(int, former);
        QFETCH(AppPaths::Migration, result);
        QFETCH(int, currentAfter);
        QFETCH(int, formerAfter);
        QTemporaryDir tmp;
        // The base is a subfolder, so the symlink target beside it doesn't show up in the listings
        // of the base.
        const QString base = tmp.path() + "/share";
        const QString elsewhere = tmp.path() + "/elsewhere";
        QVERIFY(QDir().mkpath(base));
        make(base + "/Tallybird", Item(current), elsewhere);
        make(base + "/Countwren", Item(former), elsewhere);
        // Without the System flag a dangling symlink would be missing from the listing, and its
        // removal would go unnoticed.
        const QStringList before = QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        // Empty when the row has no symlink to a folder, because the folder then doesn't exist;
        // the comparison below still holds.
        const QStringList elsewhereBefore = QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        QCOMPARE(AppPaths::migrateIfNeeded(base), result);

        QCOMPARE(int(itemAt(base + "/Tallybird")), currentAfter);
        QCOMPARE(int(itemAt(base + "/Countwren")), formerAfter);
        if (result == AppPaths::Migration::moved) {
            QFile moved(base + "/Tallybird/accounts.json");
            QVERIFY(moved.open(QIODevice::ReadOnly));
            QCOMPARE(moved.readAll(), QByteArray("{\"data\":[],\"version\":1}"));
        } else {
            // Nothing created, removed or merged.
            QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
        }
        // The folder behind a symlink must be untouched, whichever result the row expects.
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), elsewhereBefore);
        // A second run finds the work done (or still nothing to do).
        const auto again = AppPaths::migrateIfNeeded(base);
        // After a move the current name is taken, so moved turns into alreadyDone. The other
        // results repeat themselves: nothingToMove gives nothingToMove again.
        QCOMPARE(again, result == AppPaths::Migration::moved ? AppPaths::Migration::alreadyDone : result);
    }

    void failedMoveThrowsThenSucceeds()
    {
        QTemporaryDir tmp;
        const QString base = tmp.path();
        make(base + "/Countwren", folder, {});
        // Takes the place of the real rename and throws before touching the disk, so the error
        // path can be tested without depending on permissions, which root would bypass.
        auto failing = [](const QString &from, const QString &) {
            throw FileError(FileError::Kind::move, from, QStringLiteral("Permission denied"));
        };
        try {
            AppPaths::migrateIfNeeded(base, failing);
            QFAIL("no error");
        } catch (const FileError &error) {
            QCOMPARE(error.kind(), FileError::Kind::move);
            QVERIFY(error.description().contains(QStringLiteral("Permission denied")));
        }
        // The failure leaves both names as they were, which is why the same call with the default
        // move then succeeds.
        QCOMPARE(itemAt(base + "/Countwren"), folder);
        QCOMPARE(itemAt(base + "/Tallybird"), none);
        QCOMPARE(AppPaths::migrateIfNeeded(base), AppPaths::Migration::moved);
        QCOMPARE(itemAt(base + "/Tallybird"), folder);
    }

    void realRenameFailureThrows()
    {
        // The base itself is gone between the checks and the move.
        QTemporaryDir tmp;
        QVERIFY_THROWS_EXCEPTION(FileError,
                                 AppPaths::renameItem(tmp.path() + "/missing", tmp.path() + "/Tallybird"));
    }

    void renameNeverReplaces()
    {
        QTemporaryDir tmp;
        QVERIFY(QDir().mkpath(tmp.path() + "/a"));
        QVERIFY(QDir().mkpath(tmp.path() + "/b"));
        // The target is an empty folder on purpose: a plain POSIX rename() would silently replace
        // it, so only a rename that refuses existing targets passes.
        QVERIFY_THROWS_EXCEPTION(FileError, AppPaths::renameItem(tmp.path() + "/a", tmp.path() + "/b"));
        QVERIFY(QFileInfo(tmp.path() + "/a").isDir());
    }

    void ensureDirectory()
    {
        QTemporaryDir tmp;
        const QString path = tmp.path() + "/x/y/Tallybird";
        // Neither x nor y exists yet, so the parents have to be created too.
        AppPaths::ensureDirectory(path);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // st_mode also carries the file type; the mask leaves just the permission bits.
        QCOMPARE(st.st_mode & 0777, 0700u);
        // An existing folder left open to others is private again; what
        // the owner lacked stays lacking.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
        AppPaths::ensureDirectory(path);
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
        // Group and others lose everything while the owner's bits stay: 0575 keeps only the
        // leading 5 and becomes 0500, without gaining write permission.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0575) == 0);
        AppPaths::ensureDirectory(path);
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0500u);
        // Gives the owner write permission back, so the folder is an ordinary one again for the
        // cleanup.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0700) == 0);
        // A folder reached through a symlink is the user's arrangement.
        const QString shared = tmp.path() + "/shared";
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0755) == 0);
        QVERIFY(QFile::link(shared, tmp.path() + "/linked"));
        // stat() below looks at the target itself, whose 0755 must survive, unlike that of the
        // real folder above.
        AppPaths::ensureDirectory(tmp.path() + "/linked");
        QCOMPARE(::stat(QFile::encodeName(shared).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0755u);
        // A file in the way is an error.
        make(tmp.path() + "/file", file, {});
        QVERIFY_THROWS_EXCEPTION(FileError, AppPaths::ensureDirectory(tmp.path() + "/file"));
        // Here the file stands in for a parent, so creating the folder fails further up the path.
        QVERIFY_THROWS_EXCEPTION(FileError, AppPaths::ensureDirectory(tmp.path() + "/file/sub"));
    }
};

QTEST_GUILESS_MAIN(AppPathsTest)
#include "tst_AppPaths.moc"
