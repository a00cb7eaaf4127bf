/*
 * Finds a test's folders: fixtures below a path compiled in, the root from the environment, and
 * the output folder from the environment with a compiled-in fallback.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace TestEnvironment {

QString root()
{
    return qEnvironmentVariable("TALLYBIRD_TEST_ROOT");
}

QString fixture(const QString &relativePath)
{
    return QStringLiteral(TALLYBIRD_FIXTURES "/") + relativePath;
}

QByteArray readFixture(const QString &relativePath)
{
    QFile f(fixture(relativePath));
    // qFatal() aborts the process, so the test functions after this one do not run either.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relativePath));
    return f.readAll();
}

QString outputFolder()
{
    const QString folder = qEnvironmentVariable("TALLYBIRD_SCREENSHOT_DIR", QStringLiteral(TALLYBIRD_TEST_OUTPUT));
    QDir().mkpath(folder);
    return folder;
}

} // namespace TestEnvironment
