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
// or the former application's. QSettings reads, writes and locks its paths
// blindly, so they are looked at first. When something other than a
// regular file (or a symlink to one) stands at the file, such as a FIFO or
// a device, it is left alone, logged once with the reason, and the
// preferences start empty. When such a thing stands at its lock
// ("<file>.lock"), likewise, but the preferences are read from the file.
// Either way what the run changes is kept in memory for the run, shared by
// every object these return, and never saved.
std::unique_ptr<QSettings> open();
std::unique_ptr<QSettings> openFormer();

} // namespace Persistence::UserDefaults
