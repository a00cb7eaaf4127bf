#pragma once

#include "JsonText.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QTest>

#include <sys/stat.h>

// Shared helpers of the Claude Code integration tests.
namespace ClaudeCodeTest {

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// The golden file's bytes. With TALLYBIRD_UPDATE_GOLDEN set, the file is
// (re)written from `actual` first.
inline QByteArray golden(const QString &name, const QByteArray &actual)
{
    const QString relative = QStringLiteral("ClaudeCodeIntegration/") + name;
    if (qEnvironmentVariableIsSet("TALLYBIRD_UPDATE_GOLDEN"))
        writeFile(TestEnvironment::fixture(relative), actual);
    return TestEnvironment::readFixture(relative);
}

// The permission bits of a file (07777), or -1.
inline int fileMode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

inline QString home()
{
    return QDir::homePath();
}

} // namespace ClaudeCodeTest
