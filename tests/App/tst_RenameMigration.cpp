// test-lock: former-app-process launched-program-plain launched-program-mappedlibraries launched-program-reachable launched-program-trayicon
// A started copy of the program quits whatever runs under the former name, so
// this never runs beside the tests that start it.
// Looks for running programs under the former name, which another test starts.
#include "RenameMigration.h"

#include "Persistence/FileError.h"
#include "Platform/ProcessTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// The tests compare this whole list, so one unexpected line logged while collect is installed is
// enough to fail them.
QStringList messages;
// Qt takes a plain function pointer as its handler, so this can't capture a test object and has to
// write to the list at namespace scope.
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    messages.append(message);
}

// A copy of a system program under another name, started with arguments.
std::unique_ptr<QProcess> startAs(const QTemporaryDir &dir, const QString &name, const QString &original,
                                  const QStringList &arguments)
{
    const QString path = dir.filePath(name);
    // The copy is a real file because a symlink would still run the original, and the kernel would
    // report the original's path as the executable. A second start under the same name in one
    // folder reuses the copy.
    if (!QFile::exists(path))
        QFile::copy(original, path);
    auto process = std::make_unique<QProcess>();
    process->start(path, arguments);
    process->waitForStarted();
    // The caller owns the process. Destroying a QProcess kills what still runs, so the tests
    // declare their QTemporaryDir first and the process goes before its folder does.
    return process;
}
// A process table that counts how often the full list is read.
class CountingTable final : public Platform::ProcessTable {
public:
    mutable int listed = 0;
    bool candidate = false;
    QList<Process> otherProcesses() const override
    {
        ++listed;
        return {};
    }
    bool mayBeRunning(const QStringList &) const override { return candidate; }
    bool isRunning(qint64) const override { return false; }
    bool terminate(qint64) override { return true; }
    void kill(qint64) override {}
};
} // namespace

// init and cleanup swap the message handler around each test function and data row, which lets a
// test judge the migration by what it logs as well as by what it leaves behind.
class RenameMigrationTest : public QObject {
    Q_OBJECT
private:
    QtMessageHandler m_previous = nullptr;

    static double seconds(const QElapsedTimer &timer) { return timer.nsecsElapsed() / 1e9; }

private Q_SLOTS:
    void init()
    {
        messages.clear();
        m_previous = qInstallMessageHandler(collect);
    }
    void cleanup() { qInstallMessageHandler(m_previous); }

    // The file name decides, and only as a whole: a folder called Countwren around another program
    // doesn't count, nor does a name that merely begins with countwren.
    void formerApplicationIsRecognisedByItsExecutable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("former");
        QTest::newRow("capitalised") << "/opt/Countwren/Countwren" << true;
        QTest::newRow("lower case") << "/usr/bin/countwren" << true;
        QTest::newRow("other name") << "/usr/bin/countwren-helper" << false;
        QTest::newRow("folder only") << "/opt/Countwren/bin/run" << false;
        QTest::newRow("current") << "/usr/bin/tallybird" << false;
    }
    void formerApplicationIsRecognisedByItsExecutable()
    {
        QFETCH(QString, path);
        QFETCH(bool, former);
        QCOMPARE(App::RenameMigration::isFormerApplication(path), former);
    }

    // A process that stays is forced only after three seconds, so returning in under two shows
    // that the wait ended because the process was gone, not because time ran out.
    void formerApplicationThatQuitsEndsTheWaitEarly()
    {
        QTemporaryDir dir;
        auto former = startAs(dir, QStringLiteral("Countwren"), QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        // Runs the same program under another name, so its survival shows that the name picks the
        // target and not the file's contents.
        auto bystander = startAs(dir, QStringLiteral("sleeper"), QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        Platform::ProcProcessTable table;
        QElapsedTimer timer;
        timer.start();
        App::RenameMigration::quitFormerApplication(
            table, [](double s) { QThread::usleep(static_cast<unsigned long>(s * 1e6)); },
            [&timer] { return seconds(timer); });
        QVERIFY(seconds(timer) < 2.0);
        // Has to be read before waitForFinished, since a QProcess reports 0 as its id once the
        // process has ended.
        const qint64 pid = former->processId();
        QVERIFY(former->waitForFinished(2000));
        // For a process ended by a signal, Qt reports CrashExit and puts the signal number in
        // exitCode. The 15 below therefore rules out a forced kill, which would give 9.
        QCOMPARE(former->exitStatus(), QProcess::CrashExit); // ended by SIGTERM
        QCOMPARE(former->exitCode(), 15);
        QCOMPARE(messages,
                 QStringList{QStringLiteral("Quitting the previous version (Countwren, pid %1).").arg(pid)});
        QVERIFY(table.isRunning(bystander->processId()));
        bystander->kill();
        bystander->waitForFinished();
    }

    void formerApplicationThatStaysIsForcedAfterThreeSeconds()
    {
        QTemporaryDir dir;
        // The copied shell ignores SIGTERM and loops on short sleeps, so it stays until SIGKILL
        // ends it.
        auto stubborn = startAs(dir, QStringLiteral("countwren"), QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), QStringLiteral("trap '' TERM; while :; do sleep 0.05; done")});
        // Without this pause SIGTERM could arrive before the shell has run its trap command. It
        // would then die at once and the forced path would not be reached.
        QTest::qWait(200); // the trap is set
        Platform::ProcProcessTable table;
        QElapsedTimer timer;
        timer.start();
        int sleeps = 0;
        App::RenameMigration::quitFormerApplication(
            table,
            [&sleeps](double s) {
                ++sleeps;
                QThread::usleep(static_cast<unsigned long>(s * 1e6));
            },
            [&timer] { return seconds(timer); });
        const double waited = seconds(timer);
        QVERIFY2(waited >= 3.0 && waited < 3.6, qPrintable(QString::number(waited)));
        // Together with the bounds above, this puts the average round between about 0.097 s (3.0 /
        // 31) and 0.144 s (3.6 / 25), so neither a busy loop nor one long sleep passes.
        QVERIFY(sleeps >= 25 && sleeps <= 31);
        const qint64 pid = stubborn->processId();
        QVERIFY(stubborn->waitForFinished(2000));
        QCOMPARE(stubborn->exitCode(), 9); // SIGKILL
        // The log says Countwren even though this copy runs as countwren. The outer parentheses
        // keep the comma in the list from splitting the macro's arguments.
        QCOMPARE(messages, (QStringList{QStringLiteral("Quitting the previous version (Countwren, pid %1).").arg(pid),
                                        QStringLiteral("The previous version didn't quit; forcing it (pid %1).").arg(pid)}));
    }

    void noFormerApplicationNoWait()
    {
        Platform::ProcProcessTable table;
        int sleeps = 0;
        // The clock stands still, so a wait measured by it would never reach its limit; a count of
        // 0 shows that no wait was entered. This holds only while nothing on the machine runs
        // under the former name.
        App::RenameMigration::quitFormerApplication(table, [&sleeps](double) { ++sleeps; }, [] { return 0.0; });
        QCOMPARE(sleeps, 0);
        QVERIFY(messages.isEmpty());
    }

    void dataFolderMovesOnce()
    {
        QTemporaryDir base;
        QVERIFY(QDir(base.path()).mkpath(QStringLiteral("Countwren")));
        // The marker shows that the contents travel with the folder, not just that a folder of the
        // new name appears.
        QFile marker(base.filePath(QStringLiteral("Countwren/accounts.json")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        App::RenameMigration::moveDataFolder(base.path());
        QVERIFY(QFile::exists(base.filePath(QStringLiteral("Tallybird/accounts.json"))));
        QVERIFY(!QFile::exists(base.filePath(QStringLiteral("Countwren"))));
        QCOMPARE(messages, QStringList{QStringLiteral("Moved the Countwren data folder to Tallybird.")});

        // Both exist now: nothing moves, nothing is said.
        messages.clear();
        QVERIFY(QDir(base.path()).mkpath(QStringLiteral("Countwren")));
        App::RenameMigration::moveDataFolder(base.path());
        QVERIFY(QFile::exists(base.filePath(QStringLiteral("Countwren"))));
        QVERIFY(messages.isEmpty());
    }

    // The link leads to an existing folder, so a plain existence check would follow it and say
    // yes. The move has to look at the link itself to leave it alone.
    void symlinkedFormerFolderIsNotMoved()
    {
        QTemporaryDir base;
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), base.filePath(QStringLiteral("Countwren"))));
        App::RenameMigration::moveDataFolder(base.path());
        QVERIFY(!QFile::exists(base.filePath(QStringLiteral("Tallybird"))));
        QVERIFY(messages.isEmpty());
    }

    void failedMoveIsLoggedAndStartUpGoesOn()
    {
        QTemporaryDir base;
        QVERIFY(QDir(base.path()).mkpath(QStringLiteral("Countwren")));
        // The second argument takes the place of the step that does the move, so the failure
        // doesn't depend on real file permissions. An exception that got out of moveDataFolder
        // would fail the test before the checks below.
        App::RenameMigration::moveDataFolder(base.path(), [](const QString &from, const QString &) {
            throw Persistence::FileError(Persistence::FileError::Kind::move, from, QStringLiteral("Permission denied"));
        });
        QVERIFY(QFile::exists(base.filePath(QStringLiteral("Countwren"))));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(QStringLiteral("Moving the Countwren data folder failed: ")),
                 qPrintable(messages.first()));
    }

    // An invalid QVariant means the key is absent. Copying needs an absent current key and a
    // former value of true; a former false isn't copied, so the key stays absent.
    void setupFinishedIsCopiedOnlyIntoEmptyDefaults_data()
    {
        QTest::addColumn<QVariant>("current");
        QTest::addColumn<QVariant>("former");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("copied") << QVariant() << QVariant(true) << QVariant(true);
        QTest::newRow("false stays") << QVariant(false) << QVariant(true) << QVariant(false);
        QTest::newRow("true stays") << QVariant(true) << QVariant(false) << QVariant(true);
        QTest::newRow("former false") << QVariant() << QVariant(false) << QVariant();
        QTest::newRow("former missing") << QVariant() << QVariant() << QVariant();
    }
    void setupFinishedIsCopiedOnlyIntoEmptyDefaults()
    {
        QFETCH(QVariant, current);
        QFETCH(QVariant, former);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        QSettings currentDefaults(dir.filePath(QStringLiteral("current.conf")), QSettings::NativeFormat);
        QSettings formerDefaults(dir.filePath(QStringLiteral("former.conf")), QSettings::NativeFormat);
        if (current.isValid())
            currentDefaults.setValue(QStringLiteral("setupFinished"), current);
        if (former.isValid())
            formerDefaults.setValue(QStringLiteral("setupFinished"), former);
        App::RenameMigration::copySetupFinished(currentDefaults, formerDefaults);
        // Presence is checked first because a missing key also reads as false through toBool,
        // which would make an absent value and a stored false look alike.
        QCOMPARE(currentDefaults.contains(QStringLiteral("setupFinished")), expected.isValid());
        if (expected.isValid())
            QCOMPARE(currentDefaults.value(QStringLiteral("setupFinished")).toBool(), expected.toBool());
    }

    // Start-up reads every process only when the former application has
    // left something behind or a quick look finds one under its name.
    void processesAreListedOnlyWhenTheFormerApplicationMayRun_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("defaults");
        QTest::addColumn<bool>("candidate");
        QTest::addColumn<int>("listed");
        QTest::newRow("nothing of it") << false << false << false << 0;
        QTest::newRow("its folder") << true << false << false << 1;
        QTest::newRow("its settings") << false << true << false << 1;
        QTest::newRow("a process under its name") << false << false << true << 1;
    }
    void processesAreListedOnlyWhenTheFormerApplicationMayRun()
    {
        QFETCH(bool, folder);
        QFETCH(bool, defaults);
        QFETCH(bool, candidate);
        QFETCH(int, listed);
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(base));
        if (folder)
            QVERIFY(QDir().mkpath(base + QStringLiteral("/Countwren")));
        QSettings current(dir.filePath(QStringLiteral("current.conf")), QSettings::NativeFormat);
        QSettings former(dir.filePath(QStringLiteral("former.conf")), QSettings::NativeFormat);
        if (defaults) {
            // False is enough here: the former settings count by being there, not by what they
            // say.
            former.setValue(QStringLiteral("setupFinished"), false);
            former.sync();
        }
        CountingTable table;
        table.candidate = candidate;
        App::RenameMigration::Environment environment;
        environment.processes = &table;
        environment.baseFolder = base;
        environment.currentDefaults = &current;
        environment.formerDefaults = &former;
        environment.sleep = [](double) {};
        environment.monotonicNow = [] { return 0.0; };
        App::RenameMigration::run(environment);
        QCOMPARE(table.listed, listed);
    }

    // The quick look finds a copy started under the former name.
    void quickLookFindsAProcessUnderTheFormerName()
    {
        Platform::ProcProcessTable table;
        // Asked before the copy starts, for a name nothing should bear, so that the later yes
        // can't come from a look that says yes to everything.
        QVERIFY(!table.mayBeRunning({QStringLiteral("no-such-program-xyz")}));
        QTemporaryDir dir;
        auto former = startAs(dir, QStringLiteral("Countwren"), QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        QVERIFY(table.mayBeRunning({QStringLiteral("Countwren"), QStringLiteral("countwren")}));
        former->kill();
        former->waitForFinished();
    }

    // Covers run without arguments, which has to find the folders and settings by itself.
    // XDG_DATA_HOME and XDG_CONFIG_HOME must be set for the test; with the first one unset, the
    // path made below would be /Countwren at the root of the file system.
    void runUsesTheUsersFolders()
    {
        // The real defaults live under $XDG_CONFIG_HOME/brackenfold.
        QSettings former(QStringLiteral("brackenfold"), QStringLiteral("Countwren"));
        former.setValue(QStringLiteral("setupFinished"), true);
        former.sync();
        QVERIFY(QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Countwren")));
        App::RenameMigration::run();
        QVERIFY(QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tallybird")).exists());
        QSettings current(QStringLiteral("brackenfold"), QStringLiteral("Tallybird"));
        QVERIFY(current.value(QStringLiteral("setupFinished")).toBool());
        QVERIFY(current.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    }
};

QTEST_GUILESS_MAIN(RenameMigrationTest)
#include "tst_RenameMigration.moc"
