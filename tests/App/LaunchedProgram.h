#pragma once

// The built program started as a separate process by the launch tests:
// where it is, reading its log, finding its tray icon, stopping it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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

// What `tool` prints on its standard output for `arguments`.
inline QString runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished();
    return QString::fromLatin1(process.readAllStandardOutput());
}

// The X window of the program's tray icon below the tray host's panel
// (trayer's window is named "panel"), or empty while there is none.
inline QString trayWindow()
{
    const QString panel =
        runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^panel$")})
            .split(u'\n')
            .first()
            .trimmed();
    if (panel.isEmpty())
        return {};
    static const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) .*\\(\"tallybird\" "),
                                         QRegularExpression::MultilineOption);
    const auto match = line.match(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), panel}));
    return match.hasMatch() ? match.captured(1) : QString();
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
