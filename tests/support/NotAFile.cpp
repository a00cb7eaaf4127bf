#include "NotAFile.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace NotAFile {

namespace {

const QString fifo = QStringLiteral("fifo");
const QString device = QStringLiteral("device");

} // namespace

void addRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << fifo << QStringLiteral("It is a FIFO, not a regular file");
    QTest::newRow("symlink to /dev/zero") << device << QStringLiteral("It is a device, not a regular file");
}

bool make(const QString &kind, const QString &path)
{
    if (kind == fifo)
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    return kind == device && QFile::link(QStringLiteral("/dev/zero"), path);
}

bool isStill(const QString &kind, const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return kind == fifo ? S_ISFIFO(info.st_mode) : kind == device && S_ISCHR(info.st_mode);
}

} // namespace NotAFile
