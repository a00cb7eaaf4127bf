#pragma once

#include <QString>

namespace Platform {

// The user's home folder (QDir::homePath(), i.e. $HOME), without trailing slash.
QString homeDir();

} // namespace Platform
