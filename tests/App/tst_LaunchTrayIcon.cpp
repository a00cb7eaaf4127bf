// test-env: tray
// test-timeout: 120
// The built program in a panel's XEmbed tray: its icon window carries no
// window icon of its own (every size of one would go to the X server).
#include "LaunchedProgram.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace LaunchedProgram;

class LaunchTrayIconTest : public QObject {
    Q_OBJECT
private:
    static QString run(const QString &tool, const QStringList &arguments)
    {
        QProcess process;
        process.start(tool, arguments);
        process.waitForFinished();
        return QString::fromLatin1(process.readAllStandardOutput());
    }
    // The window of the program's tray icon, below the tray host's panel.
    static QString trayWindow()
    {
        const QString panel = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                                              QStringLiteral("^panel$")})
                                  .split(u'\n')
                                  .first()
                                  .trimmed();
        if (panel.isEmpty())
            return {};
        static const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) .*\\(\"tallybird\" "),
                                             QRegularExpression::MultilineOption);
        const auto match = line.match(run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), panel}));
        return match.hasMatch() ? match.captured(1) : QString();
    }

private Q_SLOTS:
    void trayIconWindowHasNoWindowIcon()
    {
        QVERIFY2(!program().isEmpty(), "build the tallybird program first");
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(program(), {});
        QVERIFY(app.waitForStarted());
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = trayWindow()).isEmpty(), 20000);
        QTest::qWait(500);
        const QString icon = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ICON")});
        QVERIFY2(icon.contains(QStringLiteral("not found")), qPrintable(icon.left(200)));
        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished();
        }
    }
};

QTEST_GUILESS_MAIN(LaunchTrayIconTest)
#include "tst_LaunchTrayIcon.moc"
