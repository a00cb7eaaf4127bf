#include "Persistence/UserDefaults.h"

#include "Platform/RegularPath.h"
#include "UsageCore/Log.h"

#include <QMutex>
#include <QSet>
#include <QStandardPaths>

namespace Persistence::UserDefaults {

namespace {

QString settingsPath(const QString &application)
{
    return QStringLiteral("%1/%2/%3.conf")
        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), organizationName(), application);
}

// QSettings on a path that can never be read or made: a path through a
// character device. Values set on it live only in memory.
std::unique_ptr<QSettings> detached()
{
    return std::make_unique<QSettings>(QStringLiteral("/dev/null/%1.conf").arg(applicationName()),
                                       QSettings::IniFormat);
}

std::unique_ptr<QSettings> openChecked(const QString &file, const QString &organization, const QString &application)
{
    if (const auto refusal = Platform::RegularPath::writeRefusalAt(file)) {
        static QMutex mutex;
        static QSet<QString> told;
        const QString line = QStringLiteral("Left %1 where it is: %2; preferences are not kept in this run.")
                                 .arg(file, *refusal);
        const QMutexLocker locker(&mutex);
        if (!told.contains(line)) {
            told.insert(line);
            qCWarning(UsageCore::lcApp()).noquote() << line;
        }
        return detached();
    }
    return std::make_unique<QSettings>(organization, application);
}

} // namespace

QString organizationName()
{
    return QStringLiteral("brackenfold");
}

QString applicationName()
{
    return QStringLiteral("Tallybird");
}

QString formerApplicationName()
{
    return QStringLiteral("Countwren");
}

QString path()
{
    return settingsPath(applicationName());
}

QString formerPath()
{
    return settingsPath(formerApplicationName());
}

std::unique_ptr<QSettings> open()
{
    return openChecked(path(), organizationName(), applicationName());
}

std::unique_ptr<QSettings> openFormer()
{
    return openChecked(formerPath(), organizationName(), formerApplicationName());
}

} // namespace Persistence::UserDefaults
