// test-env: x11
// test-timeout: 150
// The built program itself, started as a user would start it.
#include "AppUI/Settings/AppLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

class LaunchTest : public QObject {
    Q_OBJECT
private:
    static QString program()
    {
        return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/tallybird")).canonicalFilePath();
    }
    static QString lockPath()
    {
        return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/com.brackenfold.tallybird.lock");
    }
    static QString dataFolder() { return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tallybird"); }

    static void stop(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (program().isEmpty())
            QFAIL("build the tallybird program first (ninja tallybird)");
    }

    void secondCopyLogsAndQuits()
    {
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(program(), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lockPath()), 10000);

        QProcess second;
        second.start(program(), {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        const QString log = QString::fromUtf8(second.readAllStandardError());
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
        QTest::qWait(1500);
        QCOMPARE(third.state(), QProcess::Running);
        stop(third);
    }

    void withoutADisplayItSaysSoAndQuits()
    {
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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

    void withoutATrayHostTheWindowOpens()
    {
        // No StatusNotifierWatcher and no XEmbed tray on this display.
        QProcess app;
        app.start(program(), {});
        QVERIFY(app.waitForStarted());
        QString log;
        QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(app.readAllStandardError()))
                                     .contains(QStringLiteral("No tray host found: Tallybird has no panel icon; its window opens instead.")),
                                 15000);
        // The detached window is on screen.
        QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute(QStringLiteral("xdotool"),
                                                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), QStringLiteral("^Tallybird$")}) == 0,
                                 10000);
        QTest::qWait(500);
        log += QString::fromUtf8(app.readAllStandardError());
        QCOMPARE(log.count(QStringLiteral("No tray host found")), 1);
        stop(app);
    }

    void freshHomeStartsWithoutWritingDocuments()
    {
        QDir(dataFolder()).removeRecursively();
        QProcess app;
        app.start(program(), {});
        QVERIFY(app.waitForStarted());
        QTest::qWait(2000);
        QCOMPARE(app.state(), QProcess::Running);
        stop(app);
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
        QTest::newRow("Austrian German") << QStringLiteral("de_AT.UTF-8") << QStringLiteral("de");
        QTest::newRow("English") << QStringLiteral("en_US.UTF-8") << QStringLiteral("en");
        QTest::newRow("not shipped") << QStringLiteral("fr_FR.UTF-8") << QStringLiteral("en");
    }
    void systemLanguageDecidesWithoutAChoice()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QSettings(QStringLiteral("brackenfold"), QStringLiteral("Tallybird")).remove(QStringLiteral("language"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), locale);
        environment.insert(QStringLiteral("LC_ALL"), locale);
        environment.remove(QStringLiteral("LANGUAGE"));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        app.start(program(), {});
        QVERIFY(app.waitForStarted());
        QString log;
        QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(app.readAllStandardError()))
                                     .contains(QStringLiteral("Interface language: ")),
                                 30000);
        stop(app);
        log += QString::fromUtf8(app.readAllStandardError());
        QVERIFY2(log.contains(QStringLiteral("Interface language: %1\n").arg(language)), qPrintable(log));
    }

    // "Restart Now" after choosing German: the shell it starts waits for this
    // copy to end, then starts the program again, which speaks German.
    void relaunchStartsTheProgramAgainInTheChosenLanguage()
    {
        {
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
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), AppUI::AppLanguage::relaunchScript(first.processId()), program()});
        QVERIFY(shell.waitForStarted());
        QTest::qWait(1000);
        // Still waiting for the first copy, which still holds the lock.
        QCOMPARE(shell.state(), QProcess::Running);
        QVERIFY(shell.readAllStandardError().isEmpty());
        stop(first);

        QString log;
        QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(shell.readAllStandardError()))
                                     .contains(QStringLiteral("Interface language: de")),
                                 30000);
        QVERIFY2(!log.contains(QStringLiteral("already running")), qPrintable(log));
        QCOMPARE(shell.state(), QProcess::Running);
        stop(shell);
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
            QCOMPARE(file.readAll(), QByteArray("not json at all"));
        }
    }
};

QTEST_GUILESS_MAIN(LaunchTest)
#include "tst_Launch.moc"
