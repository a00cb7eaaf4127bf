#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Platform {

// What kind of desktop session the application runs in, which decides how
// the popover behaves and whether global hot keys can work:
//   x11       an X server of its own (no Wayland compositor around it);
//   xwayland  the X protocol through a Wayland compositor's X server;
//   wayland   a native Wayland client;
//   other     no real display (offscreen, minimal).
// A session is a Wayland one when WAYLAND_DISPLAY is set or
// XDG_SESSION_TYPE is "wayland", whatever Qt's platform is.
class DisplaySession {
public:
    enum class Kind { x11, xwayland, wayland, other };

    // From Qt's platform name and the session's variables.
    static Kind kind(const QString &platformName, const QByteArray &waylandDisplay, const QByteArray &sessionType);
    // This process's, after the application object exists.
    static Kind current();
    static bool isWaylandSession(const QByteArray &waylandDisplay, const QByteArray &sessionType);
    // "X11", "Wayland through XWayland", "native Wayland", "no display".
    static QString name(Kind kind);

    // The platform to ask Qt for before the application object exists: on a
    // Wayland session where nobody chose a platform (QT_QPA_PLATFORM, or
    // "-platform" among `arguments`) and Qt's Wayland plugin is installed,
    // "wayland;xcb" (native Wayland, else through XWayland). None
    // otherwise: Qt decides.
    static std::optional<QByteArray> preferredPlatform(int argc, char **argv);
    // Whether Qt's Wayland platform plugin is installed.
    static bool hasWaylandPlugin();
};

} // namespace Platform
