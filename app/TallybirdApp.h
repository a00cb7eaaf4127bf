#pragma once

#include <QString>

namespace App {

// The program: a tray application with no window at launch. Sets up the
// application object, runs the launch sequence and the event loop.
class TallybirdApp {
public:
    TallybirdApp() = delete;
    // The process's exit status.
    static int main(int argc, char **argv);
    // DISPLAY or WAYLAND_DISPLAY is set, or a platform that needs neither
    // is asked for by name.
    static bool hasGraphicalSession();
    // SIGXFSZ no longer ends the process: writes past the limit fail.
    static void catchFileSizeSignal();
    // The line printed when no display server answers at the session's
    // variables ("DISPLAY=:77", "WAYLAND_DISPLAY=wayland-0").
    static QString noDisplayServerMessage(const QString &displayVariables);
};

} // namespace App
