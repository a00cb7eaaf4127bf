// test-env: x11
// test-timeout: 240
// test-lock: launched-program-plain
// The built program itself, started as a user would start it.
#include "LaunchedProgram.h"

#include "AppUI/Settings/AppLanguage.h"
#include "NotAFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSysInfo>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace LaunchedProgram;

// Starts the built executable as a child process and judges it from outside: by its exit code, its
// log on standard error, its lock file and the files in its data and configuration folders. The
// tests share one set of XDG folders and one instance lock, so a copy has to be stopped before the
// next test starts its own. Several tests also remove preferences or files that would change a
// later start.
class LaunchTest : public QObject {
    Q_OBJECT
private:
    // Built from the environment that the started copies inherit, so test and program mean the
    // same file.
    static QString lockPath()
    {
        return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/com.brackenfold.tallybird.lock");
    }
    static QString dataFolder() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tallybird"); }

    static QString configFile(const QString &name)
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/') + name;
    }
    // Whether a process holds the file's lock.
    static bool isFlocked(const QString &path)
    {
        // A flock belongs to the open file description, so this separate open conflicts with the
        // lock of any holder. A file that is missing or cannot be opened counts as not locked.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // LOCK_NB makes the attempt fail at once instead of waiting for the holder. If it
        // succeeds, the close below gives the lock back.
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return held;
    }
    // Starts `process` and collects its error output until the window of a
    // start without a tray host is announced (the start is complete).
    static QString logUntilStarted(QProcess &process, int timeoutMs = 20000)
    {
        return logUntil(process, QStringLiteral("No tray host found"), timeoutMs);
    }

    // The sizes of the icons in a window's _NET_WM_ICON, as xprop reads them.
    static QList<QSize> iconSizes(const QString &window)
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ICON")});
        xprop.waitForFinished();
        QList<QSize> sizes;
        // Picks the size out of each image heading: "Icon (48 x 48)" becomes QSize(48, 48). A
        // window without the property gives an empty list.
        static const QRegularExpression icon(QStringLiteral("Icon \\((\\d+) x (\\d+)\\)"));
        auto found = icon.globalMatch(QString::fromLatin1(xprop.readAllStandardOutput()));
        while (found.hasNext()) {
            const auto match = found.next();
            sizes.append(QSize(match.captured(1).toInt(), match.captured(2).toInt()));
        }
        return sizes;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the tests, instead of each failing for want of a
        // program.
        if (program().isEmpty())
            QFAIL("build the tallybird program first (ninja tallybird)");
    }

    void secondCopyLogsAndQuits()
    {
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program(), {});
        QVERIFY(first.waitForStarted());
        // waitForStarted() only says that the process exists. Waiting for the lock file keeps the
        // second copy from overtaking the first and becoming the one that stays.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockPath()), 10000);

        QProcess second;
        second.start(program(), {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // Finding another copy is a normal end with status 0, unlike the missing display below,
        // which gives 1.
        QCOMPARE(second.exitCode(), 0);
        const QString log = QString::fromUtf8(second.readAllStandardError());
        // The second copy has to name the first one's process id and program path.
        QVERIFY2(log.contains(QStringLiteral("Tallybird is already running (pid %1, %2); quitting this copy.")
                                  .arg(first.processId())
                                  .arg(program())),
                 qPrintable(log));
        // The first copy goes on.
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);

        // Once it has gone, the next copy starts normally.
        QProcess third;
        third.start(program(), {});
        QVERIFY(third.waitForStarted());
        // A refused copy ends by itself, so one still running after 1.5 seconds is taken to have
        // started normally.
        QTest::qWait(1500);
        QCOMPARE(third.state(), QProcess::Running);
        stop(third);
    }

    void withoutADisplayItSaysSoAndQuits()
    {
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes too, since it could select a platform that needs no display at all.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        app.setProcessEnvironment(environment);
        app.start(program(), {});
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        const QString log = QString::fromUtf8(app.readAllStandardError());
        QVERIFY2(log.contains(QStringLiteral("Tallybird needs a graphical session (no DISPLAY or WAYLAND_DISPLAY).")),
                 qPrintable(log));
    }

    // A session whose display server is gone (or never was): the message
    // and status 1, never the abort of a platform that cannot start.
    void noDisplayServerSaysSoAndQuits_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("named");
        QTest::newRow("no compositor") << QString() << QStringLiteral("nonexistent")
                                       << QStringLiteral("WAYLAND_DISPLAY=nonexistent");
        QTest::newRow("no X server") << QStringLiteral(":77") << QString() << QStringLiteral("DISPLAY=:77");
    }
    void noDisplayServerSaysSoAndQuits()
    {
        QFETCH(QString, display);
        QFETCH(QString, wayland);
        QFETCH(QString, named);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // An empty column leaves the variable unset, which is not the same as setting it to an
        // empty string.
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        if (!wayland.isEmpty())
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(program(), {});
        QVERIFY(app.waitForFinished(30000));
        const QString log = QString::fromUtf8(app.readAllStandardError());
        // An abort would show as CrashExit, so this is checked before the exit code, which means
        // something only after a normal exit.
        QVERIFY2(app.exitStatus() == QProcess::NormalExit, qPrintable(log));
        QCOMPARE(app.exitCode(), 1);
        QVERIFY2(log.contains(QStringLiteral("Tallybird needs a graphical session (no display server answers at %1).")
                                  .arg(named)),
                 qPrintable(log));
    }

    void withoutATrayHostTheWindowOpens()
    {
        // No StatusNotifierWatcher and no XEmbed tray on this display.
        QProcess app;
        app.start(program(), {});
        QVERIFY(app.waitForStarted());
        QString log;
        // Each read empties the pipe, and the condition is evaluated again and again. Appending to
        // `log` keeps earlier pieces, so a line that arrives in two parts is still found.
        QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(app.readAllStandardError()))
                                     .contains(QStringLiteral("No tray host found: Tallybird has no panel icon; its window opens instead.")),
                                 15000);
        // The detached window is on screen.
        QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute(QStringLiteral("xdotool"),
                                                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), QStringLiteral("^Tallybird$")}) == 0,
                                 10000);
        // Leaves time for a second announcement, so that the count of one below means something.
        QTest::qWait(500);
        log += QString::fromUtf8(app.readAllStandardError());
        QCOMPARE(log.count(QStringLiteral("No tray host found")), 1);
        // The window carries the application's icon, at window sizes only.
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("^Tallybird$")});
        QVERIFY(search.waitForFinished());
        // xdotool prints one window id per line; the first is enough here.
        const QString window = QString::fromLatin1(search.readAllStandardOutput()).split(u'\n').first().trimmed();
        const QList<QSize> sizes = iconSizes(window);
        QVERIFY2(!sizes.isEmpty(), qPrintable(window));
        for (const QSize &size : sizes)
            QVERIFY2(size.width() <= 64, qPrintable(QString::number(size.width())));
        stop(app);
    }

    void freshHomeStartsWithoutWritingDocuments()
    {
        // Earlier tests ran the program on the same folder, so it has to go for the home to count
        // as fresh.
        QDir(dataFolder()).removeRecursively();
        QProcess app;
        app.start(program(), {});
        QVERIFY(app.waitForStarted());
        QTest::qWait(2000);
        QCOMPARE(app.state(), QProcess::Running);
        stop(app);
        // Lists files only, so a folder the program creates is no failure. A data folder that does
        // not exist gives an empty list as well.
        const QStringList files = QDir(dataFolder()).entryList(QDir::Files);
        QVERIFY2(files.isEmpty(), qPrintable(files.join(QLatin1Char(' '))));
    }

    // Without a choice of its own the program follows the system language
    // when it ships it, and English otherwise.
    void systemLanguageDecidesWithoutAChoice_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("German") << QStringLiteral("de_DE.UTF-8") << QStringLiteral("de");
        // The region does not matter: de_AT falls to "de" just as de_DE does, while fr_FR has no
        // translation and ends in "en".
        QTest::newRow("Austrian German") << QStringLiteral("de_AT.UTF-8") << QStringLiteral("de");
        QTest::newRow("English") << QStringLiteral("en_US.UTF-8") << QStringLiteral("en");
        QTest::newRow("not shipped") << QStringLiteral("fr_FR.UTF-8") << QStringLiteral("en");
    }
    void systemLanguageDecidesWithoutAChoice()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        // A stored choice would win over the system language. The temporary QSettings writes its
        // change when it is destroyed at the end of this statement, before the program starts.
        QSettings(QStringLiteral("brackenfold"), QStringLiteral("Tallybird")).remove(QStringLiteral("language"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), locale);
        environment.insert(QStringLiteral("LC_ALL"), locale);
        // LANGUAGE can outrank LANG and LC_ALL as the list of preferred languages and would hide
        // the row's locale.
        environment.remove(QStringLiteral("LANGUAGE"));
        QProcess app;
        app.setProcessEnvironment(environment);
        // Forwards standard output only; standard error stays readable for the log checks.
        app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        app.start(program(), {});
        QVERIFY(app.waitForStarted());
        QString log;
        QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(app.readAllStandardError()))
                                     .contains(QStringLiteral("Interface language: ")),
                                 30000);
        stop(app);
        // The wait above ends at "Interface language: ", perhaps before the code itself has
        // arrived, so the rest is read after the stop. The line break in the expected text keeps
        // "de" from matching a longer code such as "de_AT".
        log += QString::fromUtf8(app.readAllStandardError());
        QVERIFY2(log.contains(QStringLiteral("Interface language: %1\n").arg(language)), qPrintable(log));
    }

    // "Restart Now" after choosing German: the shell it starts waits for this
    // copy to end, then starts the program again, which speaks German.
    void relaunchStartsTheProgramAgainInTheChosenLanguage()
    {
        {
            // The block ends the life of the QSettings object, which writes the choice to disk
            // before the first copy reads it.
            QSettings defaults(QStringLiteral("brackenfold"), QStringLiteral("Tallybird"));
            defaults.setValue(QStringLiteral("language"), QStringLiteral("de"));
        }
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        first.start(program(), {});
        QVERIFY(first.waitForStarted());
        QString firstLog;
        QTRY_VERIFY_WITH_TIMEOUT((firstLog += QString::fromUtf8(first.readAllStandardError()))
                                     .contains(QStringLiteral("Interface language: de")),
                                 30000);

        QProcess shell;
        // With sh -c, the argument after the script becomes $0, which is how the script learns the
        // program to start.
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), AppUI::AppLanguage::relaunchScript(first.processId()), program()});
        QVERIFY(shell.waitForStarted());
        QTest::qWait(1000);
        // Still waiting for the first copy, which still holds the lock.
        QCOMPARE(shell.state(), QProcess::Running);
        // A copy started too early would already have complained here that another one is running.
        QVERIFY(shell.readAllStandardError().isEmpty());
        stop(first);

        QString log;
        // The restarted program inherits the shell's standard error, so its log arrives through
        // `shell`.
        QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(shell.readAllStandardError()))
                                     .contains(QStringLiteral("Interface language: de")),
                                 30000);
        QVERIFY2(!log.contains(QStringLiteral("already running")), qPrintable(log));
        QCOMPARE(shell.state(), QProcess::Running);
        stop(shell);
        // Later tests compare English log lines, so the German choice must not outlast this one.
        QSettings(QStringLiteral("brackenfold"), QStringLiteral("Tallybird")).remove(QStringLiteral("language"));
    }

    void corruptDocumentsAreKeptAndDefaultsApply()
    {
        QVERIFY(QDir().mkpath(dataFolder()));
        for (const QString &name : {QStringLiteral("settings.json"), QStringLiteral("accounts.json")}) {
            QFile file(dataFolder() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not json at all");
        }
        QProcess app;
        app.start(program(), {});
        QVERIFY(app.waitForStarted());
        // On a busy machine start-up can take a while: wait for both files
        // to have been set aside rather than for a fixed time.
        const auto keptCount = [] {
            // The suffix after "corrupt-" is not fixed, hence the wildcard. One file set aside per
            // document makes the two waited for below.
            return QDir(dataFolder()).entryList({QStringLiteral("settings.json.corrupt-*")}).size()
                + QDir(dataFolder()).entryList({QStringLiteral("accounts.json.corrupt-*")}).size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(keptCount(), 2, 30000);
        QCOMPARE(app.state(), QProcess::Running);
        stop(app);
        for (const QString &name : {QStringLiteral("settings.json"), QStringLiteral("accounts.json")}) {
            const QStringList kept = QDir(dataFolder()).entryList({name + QStringLiteral(".corrupt-*")});
            QCOMPARE(kept.size(), 1);
            QFile file(dataFolder() + QLatin1Char('/') + kept.first());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Set aside means unchanged: the unreadable content is still there byte for byte.
            QCOMPARE(file.readAll(), QByteArray("not json at all"));
        }
    }

    // Something that is no regular file at one of the paths the program
    // opens before anything else: it starts all the same, leaves the thing
    // as it is and says why.
    void notAFileAtAPathOpenedAtStartIsLeftAlone_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line");
        const QString fifo = QStringLiteral("fifo");
        const QString fifoReason = QStringLiteral("It is a FIFO, not a regular file");
        const QString deviceReason = QStringLiteral("It is a device, not a regular file");
        const QString settings = configFile(QStringLiteral("brackenfold/Tallybird.conf"));
        const QString former = configFile(QStringLiteral("brackenfold/Countwren.conf"));
        const QString autostart = configFile(QStringLiteral("autostart/com.brackenfold.tallybird.desktop"));
        // With something else in place of the preferences file, nothing is kept in the run. The
        // case of the lock file further down is milder: preferences can still be read and only
        // saving is lost.
        const auto left = [](const QString &path, const QString &reason) {
            return QStringLiteral("Left %1 where it is: %2; preferences are not kept in this run.").arg(path, reason);
        };
        const auto loginItem = [](const QString &path, const QString &reason) {
            return QStringLiteral("Launch at login: %1 is left alone: %2").arg(path, reason);
        };
        const auto lock = [](const QString &reason) {
            return QStringLiteral("Couldn't use the instance lock %1 (%2); starting without the check for another copy.")
                .arg(lockPath(), reason);
        };
        QTest::newRow("FIFO at Tallybird.conf") << settings << fifo << left(settings, fifoReason);
        QTest::newRow("device at Tallybird.conf") << settings << NotAFile::nullDevice << left(settings, deviceReason);
        QTest::newRow("FIFO at Countwren.conf") << former << fifo << left(former, fifoReason);
        QTest::newRow("device at Countwren.conf") << former << NotAFile::nullDevice << left(former, deviceReason);
        QTest::newRow("FIFO at the autostart file") << autostart << fifo << loginItem(autostart, fifoReason);
        QTest::newRow("device at the autostart file")
            << autostart << NotAFile::nullDevice << loginItem(autostart, deviceReason);
        QTest::newRow("FIFO at the lock") << lockPath() << fifo << lock(fifoReason);
        QTest::newRow("device at the lock") << lockPath() << NotAFile::nullDevice << lock(deviceReason);
        // QSettings' own lock, which it takes to write (here: the finished
        // setup copied from the former name).
        const QString settingsLock = settings + QStringLiteral(".lock");
        const auto readOnly = [](const QString &path, const QString &reason) {
            return QStringLiteral("Left %1 where it is: %2; preferences are read but not saved in this run.")
                .arg(path, reason);
        };
        QTest::newRow("FIFO at Tallybird.conf.lock") << settingsLock << fifo << readOnly(settingsLock, fifoReason);
        QTest::newRow("folder at Tallybird.conf.lock")
            << settingsLock << NotAFile::folder << readOnly(settingsLock, QStringLiteral("It is a folder, not a regular file"));
        QTest::newRow("device at Tallybird.conf.lock")
            << settingsLock << NotAFile::deviceNode << readOnly(settingsLock, deviceReason);
        // Expects the same reason as the device node above, but needs no mknod, so it also runs
        // where that row is skipped.
        QTest::newRow("symlink to a device at Tallybird.conf.lock")
            << settingsLock << QStringLiteral("device") << readOnly(settingsLock, deviceReason);
    }
    void notAFileAtAPathOpenedAtStartIsLeftAlone()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        QFETCH(QString, line);
        const QString former = configFile(QStringLiteral("brackenfold/Countwren.conf"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // Clears a file left by an earlier start, such as Tallybird.conf, so that the row's object
        // can take its place.
        QFile::remove(path);
        // Only a device node may fail to be made without failing the test; for the other kinds the
        // check below catches it.
        if (!NotAFile::make(kind, path) && kind == NotAFile::deviceNode)
            QSKIP("no device nodes can be made here (mknod needs the privilege)");
        QVERIFY(NotAFile::isStill(kind, path));
        // A finished setup under the former name is copied at start: a
        // write to the preferences.
        if (path != former) {
            // Not done when the former file is itself the object under test, as this would write
            // to it. The object's end at the closing brace saves the value before the program
            // starts.
            QSettings formerDefaults(QStringLiteral("brackenfold"), QStringLiteral("Countwren"));
            formerDefaults.setValue(QStringLiteral("setupFinished"), true);
        }
        // Runs on every way out from here, including a failed QVERIFY, which returns early.
        // QFile::remove() does not delete a folder, so rmdir() handles that kind. Both preference
        // files go as well, or the copied setup would carry over into the next row.
        const auto cleanUp = qScopeGuard([&] {
            if (!QFile::remove(path))
                QDir().rmdir(path);
            QFile::remove(former);
            QFile::remove(configFile(QStringLiteral("brackenfold/Tallybird.conf")));
        });

        QProcess app;
        app.start(program(), {});
        QVERIFY(app.waitForStarted());
        const QString log = logUntilStarted(app);
        // Taken before the stop, which ends the process in any case. The checks come after it, so
        // a failed one leaves no copy behind that holds the lock.
        const bool running = app.state() == QProcess::Running;
        stop(app);
        QVERIFY2(running && log.contains(QStringLiteral("No tray host found")), qPrintable(log));
        QVERIFY(NotAFile::isStill(kind, path));
        QVERIFY2(log.contains(line), qPrintable(log));
    }

    // A write past the file-size limit fails like a full disk: the
    // history's start-up compaction cannot rewrite the file, says so and
    // leaves it as it was; the program goes on.
    void fileSizeLimitEndsInTheWriteError()
    {
        QVERIFY(QDir().mkpath(dataFolder()));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QByteArray history;
        // 100 samples a minute apart from 100 days ago, then 2000 at 30-second steps from a day
        // ago. The last of these lies 86,400 - 1999 * 30 = 26,430 seconds back, a good seven
        // hours. At about 110 bytes a line, the file has over 200,000 bytes.
        for (int i = 0; i < 100; ++i)
            history += QStringLiteral("{\"account\":\"6f1c2a3b-0000-4000-8000-000000000001\",\"date\":%1,"
                                      "\"metric\":\"claude.session\",\"usedPercent\":%2}\n")
                           .arg(now - 100 * 86400 + i * 60).arg(i % 100).toUtf8();
        for (int i = 0; i < 2000; ++i)
            history += QStringLiteral("{\"account\":\"6f1c2a3b-0000-4000-8000-000000000001\",\"date\":%1,"
                                      "\"metric\":\"claude.session\",\"usedPercent\":%2}\n")
                           .arg(now - 86400 + i * 30).arg(i % 100).toUtf8();
        QFile file(dataFolder() + QStringLiteral("/history.jsonl"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(history);
        file.close();
        // Removes the large history even when a check fails, so that later starts do not load it.
        const auto cleanUp = qScopeGuard([] { QDir(dataFolder()).removeRecursively(); });

        // 64 KiB, well under what the rewrite needs.
        QProcess app;
        // exec replaces the shell with the program, which keeps the limit and the process id, so
        // `app` reports the state of the program itself. "$0" is the argument after the script.
        app.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -f 64; exec \"$0\""), program()});
        QVERIFY(app.waitForStarted());
        QString log = logUntilStarted(app);
        // The second condition ends the wait early if the program dies, and the checks below then
        // report its exit status and log.
        QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(app.readAllStandardError()))
                                         .contains(QStringLiteral("History: rewrite failed:"))
                                     || app.state() != QProcess::Running,
                                 10000);
        // By default a write past the limit raises SIGXFSZ, which kills the process. The pause
        // lets such an end show before the state is read.
        QTest::qWait(500);
        const bool running = app.state() == QProcess::Running;
        stop(app);
        QVERIFY2(running, qPrintable(QStringLiteral("exit status %1, code %2\n%3")
                                         .arg(app.exitStatus()).arg(app.exitCode()).arg(log)));
        // The system's own text for EFBIG, which shows that the write failed on the size limit and
        // not for some other reason.
        QVERIFY2(log.contains(QStringLiteral("File too large")), qPrintable(log));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), history);
    }

    // In a new PID namespace the program is pid 1, which a lock left by an
    // earlier run there may well name; only a live holder of the lock
    // blocks a start.
    void lockNamingTheNewCopysOwnPidDoesNotBlock()
    {
        QProcess probe;
        // Tries the same namespace options with a harmless command first, so that a system that
        // forbids them skips the test instead of failing it. --mount-proc gives the namespace its
        // own /proc, where process ids match its numbering.
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-pf"), QStringLiteral("--mount-proc"), QStringLiteral("true")});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("no new PID namespaces here (unshare -pf needs root or user namespaces)");

        QVERIFY(QDir().mkpath(QFileInfo(lockPath()).path()));
        QFile lock(lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Process id, program name and host name, one per line. The id is the one the new copy
        // will have itself, and name and host match as well, so the content alone looks like a
        // running copy.
        lock.write("1\ntallybird\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();

        QProcess app;
        // `app` is the unshare process here, not the program. --kill-child makes the program end
        // with it, so that stopping `app` leaves no copy behind.
        app.start(QStringLiteral("unshare"), {QStringLiteral("-pf"), QStringLiteral("--mount-proc"),
                                              QStringLiteral("--kill-child"), program()});
        QVERIFY(app.waitForStarted());
        const QString log = logUntilStarted(app);
        const bool running = app.state() == QProcess::Running;
        // Lock and content are read while the copy still runs, because stopping it gives up the
        // lock.
        const bool held = isFlocked(lockPath());
        QFile named(lockPath());
        QVERIFY(named.open(QIODevice::ReadOnly));
        const QByteArray pid = named.readAll();
        stop(app);
        QVERIFY2(running && !log.contains(QStringLiteral("already running")), qPrintable(log));
        QVERIFY(held);
        // The new copy has replaced the three old lines with its own id, which is 1 inside the
        // namespace.
        QCOMPARE(pid, QByteArray("1\n"));
        // The program ends as a consequence of unshare ending, perhaps a moment later, so the
        // release is waited for.
        QTRY_VERIFY(!isFlocked(lockPath()));
    }
};

// The test itself needs no display; only the programs it starts do.
QTEST_GUILESS_MAIN(LaunchTest)
#include "tst_Launch.moc"
