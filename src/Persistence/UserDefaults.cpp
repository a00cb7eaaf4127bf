#include "Persistence/UserDefaults.h"

namespace Persistence::UserDefaults {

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

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(organizationName(), applicationName());
}

std::unique_ptr<QSettings> openFormer()
{
    return std::make_unique<QSettings>(organizationName(), formerApplicationName());
}

} // namespace Persistence::UserDefaults
