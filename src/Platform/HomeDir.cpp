/*
 * Takes the home folder from Qt, which adds no trailing slash.
 */
#include "Platform/HomeDir.h"

#include <QDir>

namespace Platform {

QString homeDir()
{
    return QDir::homePath();
}

} // namespace Platform
