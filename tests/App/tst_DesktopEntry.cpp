// `cmake --install` puts the executable, the desktop entry that
// notifications name and the application's icon in the hicolor theme, and
// desktop-file-validate accepts the entry.
// test-timeout: 120

#include "TestEnvironment.h"

#include "AppUI/Widgets/AppIcon.h"
#include "Platform/FreedesktopNotifications.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Installs the build tree once into a temporary prefix and then checks the result piece by piece:
// executable, desktop entry and icons. The tests only read what initTestCase put under the shared
// prefix, so they depend on it but not on each other; if the installation fails, Qt Test runs none
// of them. The prefix is deleted together with the test object.
class TestDesktopEntry : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefix;

    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        QProcess install;
        // Both channels are merged so that the failure message below also holds what cmake wrote
        // to standard error.
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(TALLYBIRD_BINARY_DIR),
                                                QStringLiteral("--prefix"), m_prefix.path()});
        // Stays below the 120 seconds the whole test may take, so a hanging installation fails
        // here with a result of its own.
        QVERIFY(install.waitForFinished(90000));
        QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
                 install.readAll().constData());
    }

    void executable()
    {
        const QFileInfo info(installed(QStringLiteral("bin/tallybird")));
        QVERIFY(info.exists());
        QVERIFY(info.isExecutable());
    }

    void entryIsValid()
    {
        const QString entry = installed(QStringLiteral("share/applications/com.brackenfold.tallybird.desktop"));
        QVERIFY(QFile::exists(entry));
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing (scripts/setup.sh installs it)");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {entry});
        QVERIFY(validate.waitForFinished(30000));
        const QByteArray output = validate.readAll();
        QVERIFY2(validate.exitCode() == 0, output.constData());
        // The validator can print warnings and hints and still exit with 0, so any output at all
        // counts as a failure.
        QVERIFY2(output.trimmed().isEmpty(), output.constData());
    }

    // The entry's name is the one notifications give as "desktop-entry" and
    // app icon; it starts the installed program.
    void entryNamesTheApplication()
    {
        QSettings entry(installed(QStringLiteral("share/applications/com.brackenfold.tallybird.desktop")),
                        QSettings::IniFormat);
        entry.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Tallybird"));
        QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("tallybird"));
        QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), Platform::FreedesktopNotifications::appId());
        // completeBaseName() cuts only the last suffix: "com.brackenfold.tallybird.desktop" gives
        // "com.brackenfold.tallybird", where baseName() would stop at "com".
        QCOMPARE(QFileInfo(entry.fileName()).completeBaseName(), Platform::FreedesktopNotifications::appId());
    }

    void icons_data()
    {
        QTest::addColumn<int>("size");
        // The rows come from the application's own list, so a size added there without an
        // installed file fails here.
        for (int size : AppUI::AppIcon::sizes())
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void icons()
    {
        QFETCH(int, size);
        // arg() fills both places of %1, so 48 would give "48x48". A missing file loads as a null
        // image, which the size comparison catches.
        const QImage icon(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/com.brackenfold.tallybird.png").arg(size)));
        QCOMPARE(icon.size(), QSize(size, size));
        // The same picture the windows show.
        QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32),
                 QImage(AppUI::AppIcon::path(size)).convertToFormat(QImage::Format_ARGB32));
    }

    void scalableIcon()
    {
        QVERIFY(QFile::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/com.brackenfold.tallybird.svg"))));
    }
};

QTEST_MAIN(TestDesktopEntry)
#include "tst_DesktopEntry.moc"
