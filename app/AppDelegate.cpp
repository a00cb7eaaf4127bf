#include "AppDelegate.h"

#include "RenameMigration.h"

#include <QDebug>

namespace App {

QString AppDelegate::alreadyRunningMessage(qint64 pid, const QString &path)
{
    return QStringLiteral("Tallybird is already running (pid %1, %2); quitting this copy.").arg(pid).arg(path);
}

bool AppDelegate::applicationDidFinishLaunching(const QString &lockPath)
{
    auto instance = std::make_unique<Platform::SingleInstance>(lockPath);
    if (!instance->tryLock()) {
        const auto holder = instance->holder();
        qInfo().noquote() << alreadyRunningMessage(holder ? holder->pid : 0,
                                                   holder ? holder->executable : QStringLiteral("?"));
        return false;
    }
    m_instance = std::move(instance);

    RenameMigration::run();

    auto root = std::make_unique<CompositionRoot>();
    root->start();
    m_root = std::move(root);
    return true;
}

} // namespace App
