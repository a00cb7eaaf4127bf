#pragma once

#include <QUrl>

namespace Platform {

// Opens web pages in the user's browser. Only https addresses are opened;
// anything else is refused.
class UrlOpener {
public:
    UrlOpener() = delete;
    // True when the desktop took the address.
    static bool open(const QUrl &url);
    static bool isOpenable(const QUrl &url);
};

} // namespace Platform
