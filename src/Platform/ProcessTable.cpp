/*
 * Finds this user's other processes through /proc and sends them signals. The full list resolves
 * each executable link and drops zombies; the quick look of ProcProcessTable compares short
 * command names instead, and uses the full list only when /proc cannot be opened. Nothing is kept
 * between calls, so a pid returned earlier may have ended since.
 */
#include "Platform/ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace Platform {

QList<ProcessTable::Process> ProcProcessTable::otherProcesses() const
{
    QList<Process> found;
    const qint64 self = ::getpid();
    const uid_t uid = ::getuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Entries such as "sys" are not numbers and fail the conversion.
        if (!ok || pid <= 0 || pid == self)
            continue;
        struct stat info {};
        const QByteArray dir = QFile::encodeName(QStringLiteral("/proc/") + entry);
        // stat() also fails when the process has ended since the listing.
        if (::stat(dir.constData(), &info) != 0 || info.st_uid != uid)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (exe.isEmpty() || !isRunning(pid))
            continue;
        found.append({pid, exe});
    }
    // The folder listing is sorted as text, which puts 10 before 9.
    std::sort(found.begin(), found.end(), [](const Process &a, const Process &b) { return a.pid < b.pid; });
    return found;
}

bool ProcessTable::mayBeRunning(const QStringList &names) const
{
    for (const Process &process : otherProcesses()) {
        if (names.contains(QFileInfo(process.executable).fileName()))
            return true;
    }
    return false;
}

bool ProcProcessTable::mayBeRunning(const QStringList &names) const
{
    // The kernel keeps at most 15 bytes of the name.
    QList<QByteArray> wanted;
    // Cut to the same length, so "tallybird-helper" is looked for as "tallybird-helpe". A program
    // that shares those 15 bytes matches too.
    for (const QString &name : names)
        wanted.append(QFile::encodeName(name).left(15));
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return ProcessTable::mayBeRunning(names);
    const long self = long(::getpid());
    bool found = false;
    while (!found) {
        const dirent *entry = ::readdir(proc);
        if (!entry)
            break;
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // strtol() gives 0 for a name without leading digits; the end check rejects digits
        // followed by something else.
        if (pid <= 0 || *end != '\0' || pid == self)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "%ld/comm", pid);
        const int fd = ::openat(::dirfd(proc), path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char name[32];
        ssize_t got;
        do {
            got = ::read(fd, name, sizeof name);
        } while (got < 0 && errno == EINTR);
        ::close(fd);
        if (got <= 0)
            continue;
        // comm ends with a newline, which would spoil the exact comparison below.
        while (got > 0 && name[got - 1] == '\n')
            --got;
        const QByteArray comm(name, qsizetype(got));
        found = wanted.contains(comm);
    }
    ::closedir(proc);
    return found;
}

bool ProcProcessTable::isRunning(qint64 pid) const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // "pid (comm) S ...": the state follows the last ')'.
    const qsizetype close = text.lastIndexOf(')');
    // In "7 (x) S" the last ')' is at 4 and the state at 6. Text cut off before the state counts
    // as not running.
    if (close < 0 || close + 2 >= text.size())
        return false;
    const char state = text.at(close + 2);
    return state != 'Z' && state != 'X';
}

bool ProcProcessTable::terminate(qint64 pid)
{
    // Success means the signal was sent, not that the process has ended. The pid must be positive,
    // as kill(2) takes 0 and negative numbers for groups of processes.
    return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

void ProcProcessTable::kill(qint64 pid)
{
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

} // namespace Platform
