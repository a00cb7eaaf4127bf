#pragma once

// The built program started as a separate process by the launch tests:
// where it is, reading its log, stopping it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace LaunchedProgram {

inline QString program()
{
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../app/tallybird")).canonicalFilePath();
}

// The error output of `process` until it holds `text`, the process ends or
// the time is up.
inline QString logUntil(QProcess &process, const QString &text, int timeoutMs = 20000)
{
    QString log;
    QElapsedTimer elapsed;
    elapsed.start();
    while (!log.contains(text) && elapsed.elapsed() < timeoutMs && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        log += QString::fromUtf8(process.readAllStandardError());
    }
    return log + QString::fromUtf8(process.readAllStandardError());
}

inline void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace LaunchedProgram
