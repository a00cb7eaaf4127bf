// test-env: dbus
#include "Platform/WakeMonitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

using Platform::LogindWakeMonitor;

// logind played on the private session bus: a connection that owns
// "org.freedesktop.login1" and sends PrepareForSleep.
class WakeMonitorTest : public QObject {
    Q_OBJECT
private:
    // Sends PrepareForSleep from the given connection; the connection thus decides who the sender
    // is. True announces sleep, false the wake after it.
    static void send(QDBusConnection &connection, bool sleeping)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        QVERIFY(connection.send(signal));
    }

private Q_SLOTS:
    void wakeIsSignalledOnceAndSleepNot()
    {
        QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
        QVERIFY(logind.isConnected());
        // The name is owned before the monitor starts, so signals from this connection count as
        // logind's.
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));

        LogindWakeMonitor monitor(QDBusConnection::sessionBus());
        QSignalSpy woke(&monitor, &LogindWakeMonitor::woke);
        QVERIFY(monitor.start());
        QVERIFY(monitor.isWatching());

        // The pair imitates one full sleep. Only the second signal, with false, may raise woke,
        // hence a count of 1 and not 2.
        send(logind, true);
        send(logind, false);
        QTRY_COMPARE(woke.count(), 1);
        // QTRY_COMPARE returns as soon as the count is 1, so a late second signal would only show
        // after this extra wait.
        QTest::qWait(200);
        QCOMPARE(woke.count(), 1);
    }

    void otherSendersAreNotHeard()
    {
        // This connection never registers the logind name. It sends false, the value that would
        // count as a wake from the right sender.
        QDBusConnection impostor =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
        QVERIFY(impostor.isConnected());

        LogindWakeMonitor monitor(QDBusConnection::sessionBus());
        QSignalSpy woke(&monitor, &LogindWakeMonitor::woke);
        QVERIFY(monitor.start());
        send(impostor, false);
        // Nothing is expected, so there is no condition to poll for and a fixed wait is needed.
        QTest::qWait(300);
        QCOMPARE(woke.count(), 0);
    }

    void withoutABusThereAreNoWakeSignals()
    {
        // A QDBusConnection built from a name that was never connected is a disconnected one.
        LogindWakeMonitor monitor(QDBusConnection(QStringLiteral("not connected")));
        QVERIFY(!monitor.start());
        // The second call shows that a failed start is not remembered as a success.
        QVERIFY(!monitor.start());
    }
};

QTEST_GUILESS_MAIN(WakeMonitorTest)
#include "tst_WakeMonitor.moc"
