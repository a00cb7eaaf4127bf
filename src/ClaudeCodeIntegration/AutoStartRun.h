#pragma once

#include "ClaudeCodeIntegration/AutoStart.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <optional>

namespace ClaudeCodeIntegration {

// One run of claude: the process, its time-out and kill timers, and the
// single outcome. Emits ended() once the process is gone and the working
// folder is removed.
class AutoStartRun : public QObject {
    Q_OBJECT

public:
    AutoStartRun(QString program, QString workingFolder, QProcessEnvironment environment,
                 UsageCore::Duration timeout, UsageCore::Duration killDelay, QObject *parent = nullptr);

    void start();
    bool hasEnded() const { return m_ended; }
    AutoStart::Outcome outcome() const { return m_outcome.value_or(AutoStart::Outcome::started()); }

Q_SIGNALS:
    void ended();

private:
    void decide(const AutoStart::Outcome &outcome);
    void finish();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);
    void onTimeout();

    QProcess m_process;
    QTimer m_timeoutTimer;
    QTimer m_killTimer;
    QString m_workingFolder;
    UsageCore::Duration m_timeout;
    std::optional<AutoStart::Outcome> m_outcome;
    bool m_ended = false;
};

} // namespace ClaudeCodeIntegration
