#include "Platform/ProcessTable.h"
#include "Platform/SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using Platform::ProcProcessTable;
using Platform::SingleInstance;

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
