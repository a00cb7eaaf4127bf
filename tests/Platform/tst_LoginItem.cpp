/*
 * Checks how starting at login is switched on and off through an XDG autostart file. Enabling
 * writes a desktop entry with a marker key, and the status is read back from that file, so the
 * tests can prepare or compare its bytes directly. A file without the marker counts as someone
 * else's and must survive both switches. Apart from the default path, which is only compared, the
 * tests work in temporary folders.
 */
#include "Platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Platform::LoginItem;
using Platform::LoginItemError;
using Platform::XdgLoginItem;

namespace {

// A file that can't be opened reads as empty, so a comparison with expected content fails for it.
QByteArray read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void write(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestLoginItem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultFileIsInTheAutostartFolder()
    {
        QCOMPARE(XdgLoginItem::defaultDesktopFilePath(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                     + "/autostart/com.brackenfold.tallybird.desktop");
    }

    // The value passes two rounds of escaping: first the quoting rules of Exec, then those for
    // strings in desktop files, which double each backslash. The C++ literals add a third level.
    void execQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/usr/bin/tallybird" << "\"/usr/bin/tallybird\"";
        QTest::newRow("blank") << "/opt/my apps/tallybird" << "\"/opt/my apps/tallybird\"";
        // The quote becomes \" in the first round and \\" in the second.
        QTest::newRow("double quote") << "/opt/a\"b" << "\"/opt/a\\\\\"b\"";
        QTest::newRow("dollar and backtick") << "/opt/$x`y" << "\"/opt/\\\\$x\\\\`y\"";
        // One backslash becomes two, then four.
        QTest::newRow("backslash") << "/opt/a\\b" << "\"/opt/a\\\\\\\\b\"";
        // A single % would start a field code such as %f, so it is doubled; no backslash is
        // involved.
        QTest::newRow("percent") << "/opt/100%/t" << "\"/opt/100%%/t\"";
    }
    void execQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(XdgLoginItem::execValue(path), exec);
    }

    void controlCharactersAreRefused()
    {
        // A line break would end the Exec line and let the rest of the path be read as another
        // line of the entry.
        QVERIFY_THROWS_EXCEPTION(LoginItemError, XdgLoginItem::execValue(QStringLiteral("/opt/a\nb")));
    }

    void fileIsWrittenAndRemoved()
    {
        QTemporaryDir dir;
        // The autostart folder does not exist yet; setEnabled(true) has to create it.
        const QString path = dir.filePath("autostart/com.brackenfold.tallybird.desktop");
        XdgLoginItem item(path, QStringLiteral("/opt/Tally bird/tallybird"));
        QCOMPARE(item.status(), LoginItem::Status::notRegistered);
        item.setEnabled(true);
        QCOMPARE(item.status(), LoginItem::Status::enabled);
        QVERIFY(item.isEnabled());
        QVERIFY(!item.needsApproval());
        QCOMPARE(read(path), QByteArray("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tallybird\n"
                                        "Exec=\"/opt/Tally bird/tallybird\"\n"
                                        "X-Tallybird-Autostart=true\n"));
        item.setEnabled(false);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(item.status(), LoginItem::Status::notRegistered);
        item.setEnabled(false); // nothing to remove
    }

    void hiddenFileIsNotEnabled()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.desktop");
        // Hidden=true makes the desktop treat the entry as deleted. The marker is present, so
        // enabling may overwrite the file.
        write(path, "[Desktop Entry]\nType=Application\nX-Tallybird-Autostart=true\nHidden=true\n");
        XdgLoginItem item(path, QStringLiteral("/usr/bin/tallybird"));
        QCOMPARE(item.status(), LoginItem::Status::notRegistered);
        item.setEnabled(true);
        QCOMPARE(item.status(), LoginItem::Status::enabled);
    }

    void foreignFileIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.desktop");
        // Exec names the same program, but the marker is missing, and only the marker decides
        // ownership.
        const QByteArray foreign = "[Desktop Entry]\nType=Application\nExec=/usr/bin/tallybird --x\n";
        write(path, foreign);
        XdgLoginItem item(path, QStringLiteral("/usr/bin/tallybird"));
        QCOMPARE(item.status(), LoginItem::Status::notRegistered);
        QVERIFY_THROWS_EXCEPTION(LoginItemError, item.setEnabled(false));
        QVERIFY_THROWS_EXCEPTION(LoginItemError, item.setEnabled(true));
        QCOMPARE(read(path), foreign);
    }

    void fakeRecordsAndFails()
    {
        Platform::FakeLoginItem fake;
        fake.setEnabled(true);
        QVERIFY(fake.isEnabled());
        fake.failure = QStringLiteral("no");
        QVERIFY_THROWS_EXCEPTION(LoginItemError, fake.setEnabled(false));
        QVERIFY(fake.isEnabled());
        // The refused call is recorded too, though it leaves the state unchanged.
        QCOMPARE(fake.calls, (QList<bool>{true, false}));
    }
};

QTEST_MAIN(TestLoginItem)
#include "tst_LoginItem.moc"
