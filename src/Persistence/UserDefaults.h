#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace Persistence::UserDefaults {

// The organisation and application names the application runs under
// ("brackenfold", "Tallybird"); its preferences are kept under them.
QString organizationName();
QString applicationName();
// The application's former name ("Countwren"), whose preferences a first
// start under the current name takes over.
QString formerApplicationName();

// The files QSettings keeps them in: "<XDG config>/brackenfold/Tallybird.conf"
// and ".../Countwren.conf".
QString path();
QString formerPath();

// The application's preferences (setup done, language, window places),
// or the former application's. QSettings reads and writes a path blindly,
// so it is looked at first: when something other than a regular file (or a
// symlink to one) stands there, such as a FIFO or a device, it is left
// alone, logged once with the reason, and the preferences start empty and
// are not kept in this run.
std::unique_ptr<QSettings> open();
std::unique_ptr<QSettings> openFormer();

} // namespace Persistence::UserDefaults
