#pragma once

#include "root/CompositionRoot.h"

#include "Platform/SingleInstance.h"
#include "Platform/SingleInstanceService.h"

#include <QString>

#include <memory>

namespace App {

// The launch sequence: one running copy only, the move from the former
// name, then the one composition root of the process, started.
class AppDelegate {
public:
    AppDelegate() = default;
    AppDelegate(const AppDelegate &) = delete;
    AppDelegate &operator=(const AppDelegate &) = delete;

    // False when another copy runs: that copy was asked over the session
    // bus to show itself, the "already running" line was logged and nothing
    // else happened; the program should end with status 0.
    bool applicationDidFinishLaunching(const QString &lockPath = Platform::SingleInstance::defaultLockPath());

    CompositionRoot *root() const { return m_root.get(); }

    static QString alreadyRunningMessage(qint64 pid, const QString &path);
    static QString unusableLockMessage(const QString &path, const QString &reason);

private:
    std::unique_ptr<Platform::SingleInstance> m_instance;
    std::unique_ptr<CompositionRoot> m_root;
    std::unique_ptr<Platform::SingleInstanceService> m_service;
};

} // namespace App
