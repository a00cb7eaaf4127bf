// test-lock: former-app-process
// Runs a program under the former name, which the rename test looks for.
#include "Platform/ProcessTable.h"
#include "Platform/SingleInstance.h"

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
        QVERIFY(first.tryLock());
        QVERIFY(first.tryLock()); // held already: still ours

        SingleInstance second(path);
        QVERIFY(!second.tryLock());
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
            QVERIFY(first.tryLock());
        }
        SingleInstance again(path);
        QVERIFY(again.tryLock());
    }

    void lockOfAVanishedProcessIsTakenOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.lock"));
        // A holder that no longer exists (the highest pids are never handed out).
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("4194304\ntallybird\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        file.close();
        SingleInstance instance(path);
        QVERIFY(instance.tryLock());
    }

    // What may be left in the lock file, and who runs under the pid it
    // names: only a live copy of ours keeps the lock.
    void lockIsTakenOverUnlessACopyRuns_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("takenOver");
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        QTest::newRow("empty") << QByteArray() << QString() << true;
        QTest::newRow("not a pid") << QByteArray("tallybird\n") << QString() << true;
        QTest::newRow("pid 0") << QByteArray("0\ntallybird\n" + host + "\n") << QString() << true;
        QTest::newRow("dead pid") << QByteArray("4194304\ntallybird\n" + host + "\n") << QString() << true;
        QTest::newRow("live pid of another program")
            << QByteArray("%pid\ntallybird\n" + host + "\n") << QStringLiteral("sleep") << true;
        QTest::newRow("live pid of a copy of ours")
            << QByteArray("%pid\n%app\n" + host + "\n") << QStringLiteral("ours") << false;
        QTest::newRow("empty, being written by a copy starting now")
            << QByteArray() << QStringLiteral("flock") << false;
    }

    void lockIsTakenOverUnlessACopyRuns()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, holder);
        QFETCH(bool, takenOver);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.lock"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QProcess process;
        if (holder == QStringLiteral("sleep")) {
            process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        } else if (holder == QStringLiteral("ours")) {
            // Another process whose executable has our file name.
            const QString program =
                dir.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
            QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
            process.start(program, {QStringLiteral("30")});
        } else if (holder == QStringLiteral("flock")) {
            // Holds the lock file's native lock, as a copy does from the
            // moment it creates the file.
            process.start(QStringLiteral("flock"), {path, QStringLiteral("/bin/sleep"), QStringLiteral("30")});
        }
        if (!holder.isEmpty()) {
            QVERIFY(process.waitForStarted());
            QTest::qWait(300);
            if (holder == QStringLiteral("flock")) {
                // flock takes its lock some time after it started.
                QTRY_VERIFY_WITH_TIMEOUT(isFlocked(path), 10000);
            }
        }
        content.replace("%pid", QByteArray::number(process.processId()));
        content.replace("%app", QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        SingleInstance instance(path);
        QCOMPARE(instance.tryLock(), takenOver);
        if (takenOver) {
            // The lock is ours now and names us.
            SingleInstance second(path);
            QVERIFY(!second.tryLock());
            QCOMPARE(second.holder()->pid, QCoreApplication::applicationPid());
        } else {
            QCOMPARE(QFile(path).size(), content.size());
        }
        process.kill();
        process.waitForFinished();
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
