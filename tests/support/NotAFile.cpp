/*
 * Creates the special files that tests put in a regular file's place, and recognises them again
 * later. make() picks a system call or a symlink by comparing the kind string, and isStill()
 * checks the outcome with stat(), which follows symlinks, so a link passes as long as its target
 * is a character device. Both answer false for a kind they do not know.
 */
#include "NotAFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace NotAFile {

namespace {

const QString fifo = QStringLiteral("fifo");
const QString device = QStringLiteral("device");

// A character device like /dev/zero (minor 5) or /dev/null (minor 3), in a
// folder of this process.
QString makeDeviceNode(unsigned minor = 5)
{
    // Static, so that the nodes outlive this call: the symlinks from make() point into this
    // folder. The counter gives each node a new name (device-1, device-2), since mknod() fails on
    // a path that exists.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/device-nodes-XXXXXX"));
    static int count = 0;
    const QString fallback = minor == 3 ? QStringLiteral("/dev/null") : QStringLiteral("/dev/zero");
    if (!folder.isValid())
        return fallback;
    const QString node = folder.filePath(QStringLiteral("device-%1").arg(++count));
    if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, minor)) != 0)
        return fallback;
    return node;
}

} // namespace

void addRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << fifo << QStringLiteral("It is a FIFO, not a regular file");
    QTest::newRow("symlink to a device") << device << QStringLiteral("It is a device, not a regular file");
}

bool make(const QString &kind, const QString &path)
{
    if (kind == fifo)
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == nullDevice)
        return QFile::link(makeDeviceNode(3), path);
    if (kind == folder)
        return QDir().mkdir(path);
    if (kind == deviceNode)
        return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    return kind == device && QFile::link(makeDeviceNode(), path);
}

bool isStill(const QString &kind, const QString &path)
{
    struct stat info {};
    // stat() also fails on a dangling symlink, so a link whose node was removed is no longer of
    // its kind.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    if (kind == folder)
        return S_ISDIR(info.st_mode);
    return kind == fifo ? S_ISFIFO(info.st_mode)
                        : (kind == device || kind == nullDevice || kind == deviceNode) && S_ISCHR(info.st_mode);
}

} // namespace NotAFile
