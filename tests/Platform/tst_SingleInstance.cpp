// test-lock: former-app-process launched-program-plain launched-program-mappedlibraries launched-program-reachable launched-program-trayicon
// A started copy of the program quits whatever runs under the former name, so
// this never runs beside the tests that start it.
// Runs a program under the former name, which the rename test looks for.
#include "Platform/ProcessTable.h"
#include "Platform/SingleInstance.h"
#include "NotAFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using Platform::ProcProcessTable;
using Platform::SingleInstance;

namespace {

// Whether another process holds the file's native lock.
bool isFlocked(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lockLivesInTheRuntimeFolder()
    {
        QCOMPARE(SingleInstance::defaultLockPath(),
                 qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/com.brackenfold.tallybird.lock"));
    }

    void secondHolderIsRefusedAndNamesTheFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.lock"));
        SingleInstance first(path);
        QCOMPARE(first.tryLock(), SingleInstance::Result::locked);
        QCOMPARE(first.tryLock(), SingleInstance::Result::locked); // held already: still ours
        QVERIFY(isFlocked(path));
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        SingleInstance second(path);
        QCOMPARE(second.tryLock(), SingleInstance::Result::heldByAnother);
        const auto holder = second.holder();
        QVERIFY(holder.has_value());
        QCOMPARE(holder->pid, QCoreApplication::applicationPid());
        QCOMPARE(holder->executable, QCoreApplication::applicationFilePath());
    }

    void lockIsFreedWithItsHolder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.lock"));
        {
            SingleInstance first(path);
            QCOMPARE(first.tryLock(), SingleInstance::Result::locked);
        }
        SingleInstance again(path);
        QCOMPARE(again.tryLock(), SingleInstance::Result::locked);
    }

    // Only a process holding the file's lock keeps a copy from starting;
    // what the file says does not matter, also when it names this very
    // process (a pid handed out again, another PID namespace) or a live
    // copy of ours that does not hold it.
    void lockNobodyHoldsIsTakenWhateverItNames_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("running");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("not a pid") << QByteArray("tallybird\n") << QString();
        QTest::newRow("pid 0") << QByteArray("0\ntallybird\n" + host + "\n") << QString();
        QTest::newRow("dead pid") << QByteArray("4194304\ntallybird\n" + host + "\n") << QString();
        QTest::newRow("this process's own pid") << QByteArray("%self\n") << QString();
        QTest::newRow("live pid of another program") << QByteArray("%pid\n") << QStringLiteral("sleep");
        QTest::newRow("live pid of a copy of ours") << QByteArray("%pid\n%app\n" + host + "\n")
                                                    << QStringLiteral("ours");
    }
    void lockNobodyHoldsIsTakenWhateverItNames()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, running);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.lock"));
        QProcess process;
        if (running == QStringLiteral("sleep")) {
            process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        } else if (running == QStringLiteral("ours")) {
            // Another process whose executable has our file name.
            const QString program = dir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
            QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
            process.start(program, {QStringLiteral("30")});
        }
        if (!running.isEmpty())
            QVERIFY(process.waitForStarted());
        content.replace("%pid", QByteArray::number(process.processId()));
        content.replace("%self", QByteArray::number(QCoreApplication::applicationPid()));
        content.replace("%app", QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        SingleInstance instance(path);
        QCOMPARE(instance.tryLock(), SingleInstance::Result::locked);
        // The lock is ours now and names us.
        QFile reread(path);
        QVERIFY(reread.open(QIODevice::ReadOnly));
        QCOMPARE(reread.readAll(), QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        SingleInstance second(path);
        QCOMPARE(second.tryLock(), SingleInstance::Result::heldByAnother);
        QCOMPARE(second.holder()->pid, QCoreApplication::applicationPid());
        process.kill();
        process.waitForFinished();
    }

    // A holder that is killed lets go at once; while it lives, the lock is
    // its own, even before it wrote its pid.
    void holderKeepsTheLockUntilItDies()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.lock"));
        QProcess holder;
        // -o: only flock itself holds the lock, not the sleep it runs.
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("-o"), path, QStringLiteral("/bin/sleep"), QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(isFlocked(path), 10000);

        SingleInstance instance(path);
        QCOMPARE(instance.tryLock(), SingleInstance::Result::heldByAnother);
        QCOMPARE(instance.holder()->pid, 0); // it wrote none
        QCOMPARE(QFile(path).size(), 0);

        holder.kill();
        QVERIFY(holder.waitForFinished());
        QCOMPARE(instance.tryLock(), SingleInstance::Result::locked);
    }

    // Programs started by the holder do not inherit the lock.
    void lockIsNotInheritedByChildren()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.lock"));
        QProcess child;
        {
            SingleInstance instance(path);
            QCOMPARE(instance.tryLock(), SingleInstance::Result::locked);
            child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
            QVERIFY(child.waitForStarted());
        }
        SingleInstance again(path);
        QCOMPARE(again.tryLock(), SingleInstance::Result::locked);
        child.kill();
        child.waitForFinished();
    }

    // Something that is no regular file at the lock's path is left alone
    // and named as the reason; nothing waits or spins on it.
    void unusableLockSaysWhy_data() { NotAFile::addRows(); }
    void unusableLockSaysWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.lock"));
        QVERIFY(NotAFile::make(kind, path));
        SingleInstance instance(path);
        QCOMPARE(instance.tryLock(), SingleInstance::Result::unusable);
        QCOMPARE(instance.error(), reason);
        QVERIFY(!instance.holder());
        QVERIFY(NotAFile::isStill(kind, path));
    }

    // A symlink at the lock's path is never followed: the user's file it
    // leads to keeps its content and nothing is made beside it.
    void symlinkToAFileIsNotWrittenThrough()
    {
        QTemporaryDir dir;
        const QString own = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("my own notes\n");
        file.close();
        const QString path = dir.filePath(QStringLiteral("app.lock"));
        QVERIFY(QFile::link(own, path));
        SingleInstance instance(path);
        QCOMPARE(instance.tryLock(), SingleInstance::Result::unusable);
        QCOMPARE(instance.error(), QStringLiteral("It is a symlink, not a regular file"));
        QVERIFY(!isFlocked(own));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("my own notes\n"));
        QCOMPARE(QFileInfo(path).symLinkTarget(), own);
    }

    void unreadableExecutableIsAQuestionMark()
    {
        QCOMPARE(SingleInstance::executableOf(4194304), QStringLiteral("?"));
    }

    void processTableFindsAndEndsAProgramByName()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("Countwren"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
        QProcess process;
        process.start(program, {QStringLiteral("30")});
        QVERIFY(process.waitForStarted());

        ProcProcessTable table;
        const auto others = table.otherProcesses();
        const ProcProcessTable::Process expected{process.processId(), program};
        QVERIFY(others.contains(expected));
        for (const auto &other : others)
            QVERIFY(other.pid != QCoreApplication::applicationPid());
        QVERIFY(table.isRunning(process.processId()));

        QVERIFY(table.terminate(process.processId()));
        QVERIFY(process.waitForFinished(5000));
        QVERIFY(!table.isRunning(process.processId()));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_SingleInstance.moc"
