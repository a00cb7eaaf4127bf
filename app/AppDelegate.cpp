#include "AppDelegate.h"

#include "RenameMigration.h"

#include <QDebug>

namespace App {

QString AppDelegate::alreadyRunningMessage(qint64 pid, const QString &path)
{
    return QStringLiteral("Tallybird is already running (pid %1, %2); quitting this copy.").arg(pid).arg(path);
}

QString AppDelegate::unusableLockMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Couldn't use the instance lock %1 (%2); starting without the check for another copy.")
        .arg(path, reason);
}

bool AppDelegate::applicationDidFinishLaunching(const QString &lockPath)
{
    auto instance = std::make_unique<Platform::SingleInstance>(lockPath);
    switch (instance->tryLock()) {
    case Platform::SingleInstance::Result::locked:
        m_instance = std::move(instance);
        break;
    case Platform::SingleInstance::Result::heldByAnother: {
        // The running copy may have no panel icon and a closed window: it
        // comes forward, or this start would leave no way back to it.
        QString why;
        if (!Platform::SingleInstanceService::showRunningCopy(5000, &why))
            qInfo().noquote() << QStringLiteral("Couldn't ask the running copy to show itself (%1).").arg(why);
        const auto holder = instance->holder();
        qInfo().noquote() << alreadyRunningMessage(holder ? holder->pid : 0,
                                                   holder ? holder->executable : QStringLiteral("?"));
        return false;
    }
    case Platform::SingleInstance::Result::unusable:
        // Nothing tells whether another copy runs; better two copies than
        // none at all.
        qInfo().noquote() << unusableLockMessage(instance->path(), instance->error());
        break;
    }

    RenameMigration::run();

    auto root = std::make_unique<CompositionRoot>();
    root->start();
    m_root = std::move(root);

    // Later starts ask this copy to show itself through the session bus.
    CompositionRoot *shown = m_root.get();
    m_service = std::make_unique<Platform::SingleInstanceService>([shown] { shown->bringForward(); });
    if (!m_service->listen())
        qInfo().noquote() << QStringLiteral("A second start cannot bring this copy forward (%1).")
                                 .arg(m_service->error());
    return true;
}

} // namespace App
