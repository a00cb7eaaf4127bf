#include "Persistence/UserDefaults.h"

#include "Platform/RegularPath.h"
#include "UsageCore/Log.h"

#include <QHash>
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

// QSettings on a path that can never be read, written or locked: a path
// through a character device. Values set on it live only in memory. One
// object on it is kept for the whole run, so that every preferences object
// opened later shares what the run set (QSettings shares one in-memory file
// per path among its live objects). `readFrom`, when given, is read once
// into it first; reading takes no lock.
std::unique_ptr<QSettings> detached(const QString &application, const QString &readFrom)
{
    const QString path = QStringLiteral("/dev/null/%1.conf").arg(application);
    static QMutex mutex;
    // Never deleted (nor is the table): they hold the run's preferences
    // until the end, after QSettings' own globals are gone.
    static auto *kept = new QHash<QString, QSettings *>;
    const QMutexLocker locker(&mutex);
    if (!kept->contains(path)) {
        auto *keeper = new QSettings(path, QSettings::IniFormat);
        kept->insert(path, keeper);
        if (!readFrom.isEmpty()) {
            const QSettings file(readFrom, QSettings::IniFormat);
            const QStringList keys = file.allKeys();
            for (const QString &key : keys)
                keeper->setValue(key, file.value(key));
        }
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

void tellOnce(const QString &line)
{
    static QMutex mutex;
    static QSet<QString> told;
    const QMutexLocker locker(&mutex);
    if (!told.contains(line)) {
        told.insert(line);
        qCWarning(UsageCore::lcApp()).noquote() << line;
    }
}

std::unique_ptr<QSettings> openChecked(const QString &file, const QString &organization, const QString &application)
{
    if (const auto refusal = Platform::RegularPath::writeRefusalAt(file)) {
        tellOnce(QStringLiteral("Left %1 where it is: %2; preferences are not kept in this run.").arg(file, *refusal));
        return detached(application, QString());
    }
    // QSettings locks "<file>.lock" to write, blindly: a FIFO there blocks
    // it for good, a folder or a device makes it try again without end.
    const QString lock = file + QStringLiteral(".lock");
    if (const auto refusal = Platform::RegularPath::writeRefusalAt(lock)) {
        tellOnce(QStringLiteral("Left %1 where it is: %2; preferences are read but not saved in this run.")
                     .arg(lock, *refusal));
        return detached(application, file);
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
