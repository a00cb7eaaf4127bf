/*
 * Runs claude once as a child process with its standard streams on the null device, and settles on
 * one outcome. After start(), the process and timer signals drive everything: onFinished() and
 * onError() record an outcome through decide() and close the run through finish(). A time-out also
 * records its outcome, but then only asks the process to terminate, with a kill as the second
 * step, so the run closes when the process reports that it has finished.
 */
#include "ClaudeCodeIntegration/AutoStartRun.h"

#include "ClaudeCodeIntegration/Tr.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ClaudeCodeIntegration {

namespace {

// The negated test sends NaN, zero and negatives to 0, and the cap keeps the cast to int defined
// for huge or infinite values. 1.5 s gives 1500.
int timerMilliseconds(UsageCore::Duration seconds)
{
    if (!(seconds > 0))
        return 0;
    return int(std::min(seconds * 1000.0, 2147483647.0));
}

} // namespace

AutoStartRun::AutoStartRun(QString program, QString workingFolder, QProcessEnvironment environment,
                           UsageCore::Duration timeout, UsageCore::Duration killDelay, QObject *parent)
    : QObject(parent), m_process(this), m_timeoutTimer(this), m_killTimer(this),
      m_workingFolder(std::move(workingFolder)), m_timeout(timeout)
{
    m_process.setProgram(program);
    m_process.setArguments(AutoStart::arguments());
    m_process.setWorkingDirectory(m_workingFolder);
    m_process.setProcessEnvironment(environment);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_timeoutTimer.setSingleShot(true);
    m_timeoutTimer.setInterval(timerMilliseconds(timeout));
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(timerMilliseconds(killDelay));
    // The time-out counts from a successful launch.
    connect(&m_process, &QProcess::started, &m_timeoutTimer, qOverload<>(&QTimer::start));
    connect(&m_process, &QProcess::finished, this, &AutoStartRun::onFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &AutoStartRun::onError);
    connect(&m_timeoutTimer, &QTimer::timeout, this, &AutoStartRun::onTimeout);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_process.state() != QProcess::NotRunning)
            m_process.kill();
    });
}

void AutoStartRun::start()
{
    m_process.start();
}

void AutoStartRun::decide(const AutoStart::Outcome &outcome)
{
    // The first outcome wins: a process terminated after a time-out still reports finished, and
    // its exit status must not replace the time-out message.
    if (!m_outcome)
        m_outcome = outcome;
}

void AutoStartRun::finish()
{
    if (m_ended)
        return;
    // Set before the signal, so hasEnded() is already true in slots connected to ended(). The
    // folder is deleted with all its content, so it must belong to this run alone.
    m_ended = true;
    m_timeoutTimer.stop();
    m_killTimer.stop();
    QDir(m_workingFolder).removeRecursively();
    Q_EMIT ended();
}

void AutoStartRun::onFinished(int exitCode, QProcess::ExitStatus status)
{
    // A crash reports its signal number as the exit code.
    if (status == QProcess::NormalExit && exitCode == 0)
        decide(AutoStart::Outcome::started());
    else
        decide(AutoStart::Outcome::failed(Tr::tr("claude exited with status %1.").arg(exitCode)));
    finish();
}

void AutoStartRun::onError(QProcess::ProcessError error)
{
    // A crash or a kill is followed by finished, which closes the run. A failed launch never emits
    // finished, so it has to be closed here.
    if (error != QProcess::FailedToStart)
        return;
    decide(AutoStart::Outcome::failed(Tr::tr("Couldn't run claude.")));
    finish();
}

void AutoStartRun::onTimeout()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    const double whole = std::isfinite(m_timeout) ? std::trunc(std::max(0.0, m_timeout)) : 0.0;
    decide(AutoStart::Outcome::failed(
        Tr::tr("claude didn't finish within %n seconds.", nullptr, int(std::min(whole, double(INT_MAX))))));
    m_process.terminate();
    m_killTimer.start();
}

} // namespace ClaudeCodeIntegration
