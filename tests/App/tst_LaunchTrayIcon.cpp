// test-env: tray
// test-timeout: 120
// test-lock: launched-program-trayicon
// The built program in a panel's XEmbed tray: its icon window carries no
// window icon of its own (every size of one would go to the X server).
#include "LaunchedProgram.h"

#include <QProcess>
#include <QTest>

using namespace LaunchedProgram;

class LaunchTrayIconTest : public QObject {
    Q_OBJECT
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
        const QString icon = runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ICON")});
        QVERIFY2(icon.contains(QStringLiteral("not found")), qPrintable(icon.left(200)));
        stop(app);
    }
};

QTEST_GUILESS_MAIN(LaunchTrayIconTest)
#include "tst_LaunchTrayIcon.moc"
