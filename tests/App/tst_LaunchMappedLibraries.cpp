// test-env: tray
// test-timeout: 120
// test-lock: launched-program-mappedlibraries
// The built program with no account, once its icon is in the panel's tray:
// what it has not needed yet is not loaded. Qt Charts waits for the History
// pane; reading the app icon's PNG files loads no other image plugin; the
// set-up window's symbols are drawn without Qt's SVG support; Qt Network
// (with Kerberos and the proxy resolver) and QtKeychain wait for the first
// request, sign-in or keyring item. The program's own code a start runs lies
// together, so little of the binary is read in.
#include "LaunchedProgram.h"
#include "RootHarness.h"
#include "StartupOrder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace LaunchedProgram;

class LaunchMappedLibrariesTest : public QObject {
    Q_OBJECT
private:
    // The files of the shared objects mapped by process `pid`.
    static QStringList sharedObjects(qint64 pid)
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        if (!maps.open(QIODevice::ReadOnly))
            return {};
        QStringList objects;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
            if (line.contains('/') && path.contains(QStringLiteral(".so")) && !objects.contains(path))
                objects.append(path);
        }
        return objects;
    }

    // The resident kB of process `pid`'s mappings of the file `path`.
    static int residentKb(qint64 pid, const QString &path)
    {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
        if (!smaps.open(QIODevice::ReadOnly))
            return -1;
        static const QRegularExpression mapping(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ \\S+ \\S+ \\S+ \\S+ +(.*)$"));
        bool ofPath = false;
        int kb = 0;
        for (const QByteArray &line : smaps.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            const auto match = mapping.match(text);
            if (match.hasMatch())
                ofPath = match.captured(1) == path;
            else if (ofPath && text.startsWith(QStringLiteral("Rss:")))
                kb += text.mid(4).trimmed().split(u' ').first().toInt();
        }
        return kb;
    }

    // What one start of the program, with no account, shows 2 s after its
    // icon is in the tray (the set-up window and the tray icon drawn, the
    // first pass begun): its shared objects and the resident kB of its own
    // file. Taken once and read by every check.
    struct Start {
        QStringList objects;
        int ownKb = -1;
    };
    std::optional<Start> m_start;

    const Start &start()
    {
        if (!m_start) {
            Start seen;
            QProcess app;
            app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            app.start(program(), {});
            if (app.waitForStarted()) {
                if (QTest::qWaitFor([] { return !trayWindow().isEmpty(); }, 20000)) {
                    QTest::qWait(2000);
                    seen.objects = sharedObjects(app.processId());
                    seen.ownKb = residentKb(app.processId(), program());
                }
                stop(app);
            }
            m_start = seen;
        }
        return *m_start;
    }

private Q_SLOTS:
    void startsWithoutWhatItDoesNotShow_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("Qt Charts") << QStringLiteral("/libQt6Charts\\.so");
        QTest::newRow("history chart module") << QStringLiteral("/libtallybird-history-plot\\.so");
        QTest::newRow("Qt OpenGL widgets") << QStringLiteral("/libQt6OpenGLWidgets\\.so");
        QTest::newRow("GIF plugin") << QStringLiteral("/imageformats/libqgif\\.so");
        QTest::newRow("ICO plugin") << QStringLiteral("/imageformats/libqico\\.so");
        QTest::newRow("JPEG plugin") << QStringLiteral("/imageformats/libqjpeg\\.so");
        QTest::newRow("network module") << QStringLiteral("/libtallybird-net\\.so");
        QTest::newRow("Qt Network") << QStringLiteral("/libQt6Network\\.so");
        QTest::newRow("QCoro Network") << QStringLiteral("/libQCoro6Network\\.so");
        QTest::newRow("QtKeychain") << QStringLiteral("/libqt6keychain\\.so");
        QTest::newRow("Kerberos") << QStringLiteral("/lib(krb5|gssapi_krb5|k5crypto|krb5support|com_err|keyutils)\\.so");
        QTest::newRow("proxy resolver") << QStringLiteral("/libproxy\\.so");
        QTest::newRow("resolver") << QStringLiteral("/libresolv\\.so");
        QTest::newRow("Qt SVG") << QStringLiteral("/libQt6Svg\\.so");
        QTest::newRow("SVG plugin") << QStringLiteral("/imageformats/libqsvg\\.so");
    }
    void startsWithoutWhatItDoesNotShow()
    {
        QFETCH(QString, pattern);
        QVERIFY2(!program().isEmpty(), "build the tallybird program first");
        const QStringList &objects = start().objects;
        QVERIFY(objects.size() > 20);
        const QStringList loaded = objects.filter(QRegularExpression(pattern));
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(u' ')));
    }

    // A copy of the program with no network module where it looks, and an
    // account: its first keyring call or request says once that the module
    // is not usable, and the program runs on; the account is kept.
    void withoutTheNetworkModuleAnAccountFailsClearly()
    {
        QVERIFY2(!program().isEmpty(), "build the tallybird program first");
        QTemporaryDir folder;
        const QString copy = folder.filePath(QStringLiteral("bin/tallybird"));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("bin"))));
        QVERIFY(QFile::copy(program(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(RootHarness::dataFolder()));
        RootHarness::saveAccounts({RootHarness::claude()});
        QFile accounts(RootHarness::file(QStringLiteral("accounts.json")));
        QVERIFY(accounts.open(QIODevice::ReadOnly));
        const QByteArray saved = accounts.readAll();
        accounts.close();

        QProcess app;
        app.start(copy, {});
        QVERIFY(app.waitForStarted());
        const QString notUsable = QStringLiteral("Network module libtallybird-net.so not usable (searched ");
        const QString log = logUntil(app, notUsable, 30000);
        QVERIFY2(log.contains(notUsable), qPrintable(log.right(2000)));
        QTest::qWait(1500);
        const QString later = QString::fromUtf8(app.readAllStandardError());
        QCOMPARE(app.state(), QProcess::Running);
        stop(app);
        QCOMPARE(QString(log + later).count(notUsable), 1);
        QVERIFY(accounts.open(QIODevice::ReadOnly));
        QCOMPARE(accounts.readAll(), saved);
        QFile::remove(accounts.fileName());
    }

    // The functions a start runs are linked side by side at the front of the
    // code (cmake/startup-order.txt). Spread over the binary, as the default
    // link leaves them, the kernel maps 64 kB around each one touched and a
    // start holds 3.4 MB of the program's 4.2 MB file; ordered, about 1.2 MB.
    void startupCodeIsReadInTogether()
    {
        if (!TALLYBIRD_STARTUP_ORDERED)
            QSKIP("this build links the program without its start-up order (not optimised, sanitizers, or no lld)");
        QVERIFY2(!program().isEmpty(), "build the tallybird program first");
        const int kb = start().ownKb;
        QVERIFY(kb > 0);
        constexpr int boundKb = 2000;
        QVERIFY2(kb <= boundKb,
                 qPrintable(QStringLiteral("%1 kB of the program's own file resident at start, above %2 kB: the code a "
                                           "start runs is spread over the binary; regenerate its order with "
                                           "scripts/startup-order.sh")
                                .arg(kb)
                                .arg(boundKb)));
    }
};

QTEST_GUILESS_MAIN(LaunchMappedLibrariesTest)
#include "tst_LaunchMappedLibraries.moc"
