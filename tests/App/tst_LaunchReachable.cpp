// test-env: x11 dbus
// test-timeout: 120
// test-lock: launched-program-reachable
// The built program on a display without any tray host: once the user
// closed its window nothing of it shows, and starting it again is the way
// back. The second start brings the running copy's window forward over the
// session bus and quits.
#include "LaunchedProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <cstring>

using namespace LaunchedProgram;

class LaunchReachableTest : public QObject {
    Q_OBJECT
private:
    // The mapped windows titled exactly "Tallybird" (the detached window).
    static QList<quint32> shownWindows()
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("^Tallybird$")});
        search.waitForFinished(10000);
        QList<quint32> ids;
        for (const QByteArray &line : search.readAllStandardOutput().split('\n')) {
            bool ok = false;
            const quint32 id = line.trimmed().toUInt(&ok);
            if (ok)
                ids.append(id);
        }
        return ids;
    }

    // What a window manager sends when the user clicks a window's close
    // button: WM_PROTOCOLS with WM_DELETE_WINDOW.
    static bool askToClose(quint32 window)
    {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return false;
        }
        const auto atom = [connection](const char *name) {
            xcb_intern_atom_reply_t *reply =
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return value;
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        const bool sent = xcb_flush(connection) > 0;
        xcb_disconnect(connection);
        return sent;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (program().isEmpty())
            QFAIL("build the tallybird program first (ninja tallybird)");
        QVERIFY(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    }

    void secondStartBringsTheClosedWindowBack()
    {
        QProcess first;
        first.start(program(), {});
        QVERIFY(first.waitForStarted());
        const QString log = logUntil(first, QStringLiteral("No tray host found"));
        QVERIFY2(log.contains(QStringLiteral("No tray host found")), qPrintable(log));
        QTRY_VERIFY_WITH_TIMEOUT(shownWindows().size() == 1, 10000);

        // The user closes the window: nothing of the app is left on screen.
        // (A copy still busy starting under load handles the request late;
        // the user would click again.)
        QElapsedTimer closing;
        closing.start();
        while (!shownWindows().isEmpty() && closing.elapsed() < 40000) {
            QVERIFY(askToClose(shownWindows().first()));
            QTest::qWait(1000);
        }
        QVERIFY(shownWindows().isEmpty());
        QTest::qWait(300);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        second.start(program(), {});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        const QString secondLog = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(secondLog.contains(QStringLiteral("Tallybird is already running (pid %1, %2); quitting this copy.")
                                        .arg(first.processId())
                                        .arg(program())),
                 qPrintable(secondLog));
        QVERIFY2(!secondLog.contains(QStringLiteral("Couldn't ask")), qPrintable(secondLog));

        // The running copy's window is back, and that copy goes on.
        QTRY_VERIFY_WITH_TIMEOUT(shownWindows().size() == 1, 10000);
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }
};

QTEST_GUILESS_MAIN(LaunchReachableTest)
#include "tst_LaunchReachable.moc"
