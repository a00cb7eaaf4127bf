/*
 * Stops running copies of the former application, then takes over its data folder and one of its
 * settings. run() fills in whatever the Environment leaves out and calls the steps in a fixed
 * order. The look for former copies has to come before the folder move, because the former folder
 * is itself one of the clues that such a copy may exist. The settings come last, and a
 * UsageCore::Error from the folder move doesn't keep them from being copied.
 */
#include "RenameMigration.h"

#include "Persistence/AppPaths.h"
#include "Persistence/UserDefaults.h"
#include "UsageCore/Error.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <unistd.h>

namespace App::RenameMigration {

bool isFormerApplication(const QString &executable)
{
    // Only the last part of the path counts, compared whole and with case: "/opt/a/countwren"
    // matches, "countwren-helper" and "COUNTWREN" don't.
    const QString name = QFileInfo(executable).fileName();
    return name == QLatin1String("Countwren") || name == QLatin1String("countwren");
}

void quitFormerApplication(Platform::ProcessTable &processes, const std::function<void(double)> &sleep,
                           const std::function<double()> &monotonicNow)
{
    QList<qint64> kept;
    for (const auto &process : processes.otherProcesses()) {
        if (isFormerApplication(process.executable))
            kept.append(process.pid);
    }
    if (kept.isEmpty())
        return;

    for (const qint64 pid : std::as_const(kept)) {
        qInfo().noquote() << QStringLiteral("Quitting the previous version (Countwren, pid %1).").arg(pid);
        // A copy that can't be asked to quit is killed at once; it stays in the list, so the wait
        // below covers it too.
        if (!processes.terminate(pid))
            processes.kill(pid);
    }

    // One deadline for all copies together, so several of them don't add up to a longer launch: a
    // clock at 10.0 gives 13.0, however many pids were kept.
    const double deadline = monotonicNow() + quitTimeout;
    for (;;) {
        bool allGone = true;
        for (const qint64 pid : std::as_const(kept)) {
            if (processes.isRunning(pid)) {
                allGone = false;
                break;
            }
        }
        // The processes are looked at before the clock and the sleep, so copies that are already
        // gone cost no wait.
        if (allGone || monotonicNow() >= deadline)
            break;
        sleep(waitStep);
    }

    // The wait stops looking at the first pid still running, so it doesn't tell which ones are
    // left; each is asked about again here.
    for (const qint64 pid : std::as_const(kept)) {
        if (!processes.isRunning(pid))
            continue;
        qInfo().noquote() << QStringLiteral("The previous version didn't quit; forcing it (pid %1).").arg(pid);
        processes.kill(pid);
    }
}

bool mayHaveFormerApplication(const Platform::ProcessTable &processes, const QString &baseFolder,
                              const QString &formerDefaultsPath)
{
    // Whoever ran the former application has its folder or its settings;
    // else only a copy started under the former name can be it.
    if (QFileInfo::exists(QDir(baseFolder).filePath(Persistence::AppPaths::legacyFolderName()))
        || (!formerDefaultsPath.isEmpty() && QFileInfo::exists(formerDefaultsPath)))
        return true;
    // The same two spellings as in isFormerApplication(); one missing here would leave that copy
    // unnoticed when neither folder nor settings exist.
    return processes.mayBeRunning({QStringLiteral("Countwren"), QStringLiteral("countwren")});
}

void moveDataFolder(const QString &baseFolder, const Persistence::AppPaths::MoveItem &move)
{
    // Only a folder of ours is moved; another user's is left where it is.
    const QFileInfo former(QDir(baseFolder).filePath(Persistence::AppPaths::legacyFolderName()));
    // ownerId() follows a symbolic link and would give the owner of its target, so links skip this
    // test and go on to migrateIfNeeded().
    if (former.exists() && !former.isSymLink() && former.ownerId() != ::getuid())
        return;
    try {
        if (Persistence::AppPaths::migrateIfNeeded(baseFolder, move) == Persistence::AppPaths::Migration::moved)
            qInfo().noquote() << QStringLiteral("Moved the Countwren data folder to Tallybird.");
    } catch (const UsageCore::Error &error) {
        qInfo().noquote() << QStringLiteral("Moving the Countwren data folder failed: %1").arg(error.description());
    }
}

void copySetupFinished(QSettings &current, QSettings &former)
{
    // Presence counts, not the value: a stored false stays false even when the former settings say
    // true.
    if (current.contains(setupFinishedKey))
        return;
    if (!former.value(setupFinishedKey, false).toBool())
        return;
    current.setValue(setupFinishedKey, true);
    // Written out now, as no event loop runs yet to do it later.
    current.sync();
}

void run(const Environment &environment)
{
    Platform::ProcProcessTable procTable;
    Platform::ProcessTable &processes = environment.processes ? *environment.processes : procTable;
    QElapsedTimer elapsed;
    elapsed.start();
    // The fallback clock holds a reference to elapsed, so it must not be used after run() returns.
    // It counts seconds from the start of run(), which is enough for a deadline taken from the
    // same clock.
    const auto now = environment.monotonicNow ? environment.monotonicNow
                                              : std::function<double()>([&elapsed] { return elapsed.nsecsElapsed() / 1e9; });
    const auto sleep = environment.sleep ? environment.sleep : std::function<void(double)>([](double seconds) {
        QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
    });
    const QString baseFolder =
        environment.baseFolder.isEmpty() ? Persistence::AppPaths::baseDirectory() : environment.baseFolder;
    if (mayHaveFormerApplication(processes, baseFolder,
                                 environment.formerDefaults ? environment.formerDefaults->fileName()
                                                            : Persistence::UserDefaults::formerPath()))
        quitFormerApplication(processes, sleep, now);

    moveDataFolder(baseFolder);

    // These own only the settings opened here; ones passed in through the Environment stay the
    // caller's.
    std::unique_ptr<QSettings> ownCurrent;
    std::unique_ptr<QSettings> ownFormer;
    QSettings *current = environment.currentDefaults;
    QSettings *former = environment.formerDefaults;
    if (!current) {
        ownCurrent = Persistence::UserDefaults::open();
        current = ownCurrent.get();
    }
    if (!former) {
        ownFormer = Persistence::UserDefaults::openFormer();
        former = ownFormer.get();
    }
    copySetupFinished(*current, *former);
}

} // namespace App::RenameMigration
