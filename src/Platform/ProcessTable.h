#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {

// The user's other processes, as far as the launch needs them: finding the
// running copies of a program by its executable's file name, asking them to
// end and ending them by force.
class ProcessTable {
public:
    struct Process {
        qint64 pid = 0;
        QString executable; // absolute path of the executable
        bool operator==(const Process &) const = default;
    };

    virtual ~ProcessTable() = default;
    // Processes of this user other than this one, in ascending pid order.
    virtual QList<Process> otherProcesses() const = 0;
    // Whether another process may be a copy of a program with one of these
    // file names: a quick look that may say yes wrongly, never no wrongly
    // for a program started under its own name. By default the full list.
    virtual bool mayBeRunning(const QStringList &names) const;
    // Whether the process still runs (a zombie does not).
    virtual bool isRunning(qint64 pid) const = 0;
    // SIGTERM; false when it could not be sent.
    virtual bool terminate(qint64 pid) = 0;
    // SIGKILL.
    virtual void kill(qint64 pid) = 0;
};

// The real table: /proc and kill(2).
class ProcProcessTable final : public ProcessTable {
public:
    QList<Process> otherProcesses() const override;
    // Reads only each process's command name (/proc/<pid>/comm, the first
    // 15 bytes of the name it was started under).
    bool mayBeRunning(const QStringList &names) const override;
    bool isRunning(qint64 pid) const override;
    bool terminate(qint64 pid) override;
    void kill(qint64 pid) override;
};

} // namespace Platform
