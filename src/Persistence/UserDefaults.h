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

// The application's preferences (setup done, language, window places),
// or the former application's.
std::unique_ptr<QSettings> open();
std::unique_ptr<QSettings> openFormer();

} // namespace Persistence::UserDefaults
