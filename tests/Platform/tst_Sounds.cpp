/*
 * Checks how Sounds lists the files of a folder, judges names and starts a player, without running
 * a real program. A temporary folder is filled once with good and bad file names, and make()
 * points a Sounds at it. The runner handed over only records program and arguments in m_started.
 * That record is emptied before each test, so it shows whether play() started something and with
 * what.
 */
#include "Platform/Sounds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Platform::Sounds;

namespace {

struct Started {
    QString program;
    QStringList arguments;
    friend bool operator==(const Started &, const Started &) = default;
};

void touch(const QString &path)
{
    // A failed QVERIFY in a helper ends the helper, not its caller, so the loop in initTestCase()
    // would go on to the next file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class TestSounds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Only the first four may be listed. The others each break one rule: a space, a leading
        // dash, a non-ASCII letter or an ending other than ".oga".
        const QStringList files{"message-new-instant.oga", "bell.oga", "Alarm_2.oga", "complete.v2.oga",
                                "bad name.oga", "-n.oga", "übung.oga", "x.oga.txt", "notes.txt", "dialog.ogg"};
        for (const QString &file : files)
            touch(m_dir.filePath(file));
        // A directory with the right ending, which list() must leave out.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.oga")));
    }
    void init() { m_started.clear(); }

    void listsSafeOgaNamesInPlainOrder()
    {
        const Sounds sounds = make();
        // Plain order puts the capital "A" before "b", and only the last ending is cut:
        // "complete.v2.oga" gives "complete.v2".
        QCOMPARE(sounds.list(),
                 (QStringList{"Alarm_2", "bell", "complete.v2", "message-new-instant"}));
    }

    void unreadableFolderListsNothing()
    {
        const Sounds sounds(m_dir.filePath(QStringLiteral("missing")), QStringLiteral("/usr/bin/player"),
                            runner());
        QVERIFY(sounds.list().isEmpty());
        QVERIFY(!sounds.play(QStringLiteral("default")));
        QVERIFY(m_started.isEmpty());
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "bell" << true;
        QTest::newRow("dots, dashes, underscores") << "a.b-c_D9" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("slash") << "../bell" << false;
        QTest::newRow("space") << "bad name" << false;
        QTest::newRow("leading dash") << "-n" << false;
        // A pattern closed with "$" would let a final line feed through, so this row needs a match
        // of the whole text.
        QTest::newRow("final line feed") << "bell\n" << false;
        QTest::newRow("non-ASCII letter") << "übung" << false;
        QTest::newRow("shell text") << "$(rm)" << false;
    }
    void safeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(Sounds::isSafeName(name), safe);
    }

    void play_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("played");
        // No file is called "default"; the name stands for "message-new-instant".
        QTest::newRow("default") << "default" << "message-new-instant";
        QTest::newRow("listed") << "bell" << "bell";
        QTest::newRow("not listed") << "trumpet" << "";
        // "bad name.oga" exists in the folder, so the name alone causes the refusal.
        QTest::newRow("unsafe but present") << "bad name" << "";
        QTest::newRow("path") << "../stereo/bell" << "";
    }
    void play()
    {
        QFETCH(QString, name);
        QFETCH(QString, played);
        const Sounds sounds = make();
        QCOMPARE(sounds.play(name), !played.isEmpty());
        if (played.isEmpty()) {
            QVERIFY(m_started.isEmpty());
            return;
        }
        QCOMPARE(m_started, (QList<Started>{{QStringLiteral("/usr/bin/player"), {QStringLiteral("-i"), played}}}));
    }

    void noPlayerPlaysNothing()
    {
        // An empty program path means no player. "bell" is a listed sound, so nothing else can
        // stop it here.
        const Sounds sounds(m_dir.path(), QString(), runner());
        QVERIFY(!sounds.play(QStringLiteral("bell")));
        QVERIFY(m_started.isEmpty());
    }

    void theDesktopFolder()
    {
        QCOMPARE(Sounds::defaultFolder(), QStringLiteral("/usr/share/sounds/freedesktop/stereo"));
        QCOMPARE(Sounds().folder(), Sounds::defaultFolder());
    }

private:
    Sounds::Runner runner()
    {
        // The lambda holds this, so a Sounds made with it must not outlive the test object.
        return [this](const QString &program, const QStringList &arguments) {
            m_started.append({program, arguments});
            return true;
        };
    }
    Sounds make() { return Sounds(m_dir.path(), QStringLiteral("/usr/bin/player"), runner()); }

    QTemporaryDir m_dir;
    QList<Started> m_started;
};

QTEST_GUILESS_MAIN(TestSounds)
#include "tst_Sounds.moc"
