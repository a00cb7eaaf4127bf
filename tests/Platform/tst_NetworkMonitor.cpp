// Network reachability is read only where a system bus can tell it.
#include "Platform/NetworkMonitor.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QTemporaryDir>
#include <QTest>

// Both tests set the bus address through the environment and unset it at the end, so the result
// does not depend on the machine's own system bus.
class NetworkMonitorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void systemBusAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing socket") << QStringLiteral("unix:path=/nonexistent/system_bus_socket") << false;
        // The temporary folder stands in for the socket: the check needs an existing path, and
        // ",guid=1" must not be taken as part of it.
        QTest::newRow("existing socket") << QStringLiteral("unix:path=%1,guid=1") << true;
        // An abstract socket has no file to look for, so it counts as present.
        QTest::newRow("abstract socket") << QStringLiteral("unix:abstract=/tmp/dbus-x") << true;
    }
    void systemBusAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        if (address.contains(QLatin1String("%1")))
            address = address.arg(dir.path());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
        QCOMPARE(Platform::QtNetworkMonitor::systemBusExists(), exists);
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    // Without a system bus no backend (and none of its libraries) loads.
    void noSystemBusLoadsNoBackend()
    {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
        Platform::QtNetworkMonitor monitor;
        QVERIFY(!monitor.start());
        // instance() stays null until a backend is loaded in this process, so nothing may load one
        // before this test.
        QVERIFY(!QNetworkInformation::instance());
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
};

QTEST_GUILESS_MAIN(NetworkMonitorTest)
#include "tst_NetworkMonitor.moc"
