// The launcher seals every test: fresh HOME and XDG folders, fixed locale,
// offscreen Qt.
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

class HarnessTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void homeAndXdgAreInsideTheTestRoot()
    {
        const QString root = TestEnvironment::root();
        QVERIFY(!root.isEmpty());
        for (const char *var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString value = qEnvironmentVariable(var);
            QVERIFY2(value.startsWith(root), var);
            QVERIFY2(QFileInfo(value).isDir(), var);
        }
        QCOMPARE(QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QDir::homePath(), qEnvironmentVariable("HOME"));
    }

    void localeAndPlatformArePinned()
    {
        QCOMPARE(qEnvironmentVariable("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        QCOMPARE(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty());
    }
};

QTEST_GUILESS_MAIN(HarnessTest)
#include "tst_Harness.moc"
