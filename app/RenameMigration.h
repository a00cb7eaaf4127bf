#pragma once

#include "Persistence/AppPaths.h"
#include "Platform/ProcessTable.h"

#include <QSettings>
#include <QString>

#include <functional>

namespace App {

// The one-time move from the former product name, run at every launch;
// each step does nothing once its work is done:
//  1. running copies of the former application are asked to quit (and
//     made to after 3 seconds);
//  2. the former data folder becomes the current one when there is none;
//  3. a true "setupFinished" is copied from the former user defaults when
//     the current ones hold no value.
// Runs before the event loop; the only blocking wait of the program is the
// bounded wait of step 1.
namespace RenameMigration {

inline constexpr double quitTimeout = 3.0;
inline constexpr double waitStep = 0.1;
inline const QString setupFinishedKey = QStringLiteral("setupFinished");

// What the move works on; the defaults are the real ones.
struct Environment {
    Platform::ProcessTable *processes = nullptr; // null: /proc
    QString baseFolder;                          // empty: the data folders' parent
    QSettings *currentDefaults = nullptr;        // null: QSettings("brackenfold", "Tallybird")
    QSettings *formerDefaults = nullptr;         // null: QSettings("brackenfold", "Countwren")
    // Blocks for the given seconds (tests pass a fake).
    std::function<void(double)> sleep;
    // Seconds on a monotonic clock (tests pass a fake).
    std::function<double()> monotonicNow;
};

// Whether an executable is the former application ("Countwren" or
// "countwren" as its file name).
bool isFormerApplication(const QString &executable);

void run(const Environment &environment = {});

// Whether step 1 has anything to look for: the former data folder or
// user defaults exist, or a quick look finds a process under the former
// name. The full look at every process is skipped otherwise.
bool mayHaveFormerApplication(const Platform::ProcessTable &processes, const QString &baseFolder,
                              const QString &formerDefaultsPath);

// The steps, for tests.
void quitFormerApplication(Platform::ProcessTable &processes, const std::function<void(double)> &sleep,
                           const std::function<double()> &monotonicNow);
void moveDataFolder(const QString &baseFolder,
                    const Persistence::AppPaths::MoveItem &move = Persistence::AppPaths::renameItem);
void copySetupFinished(QSettings &current, QSettings &former);

} // namespace RenameMigration
} // namespace App
