/*
 * Tells the kinds of session apart by combining Qt's platform name with the session's environment
 * variables, and picks the platform to request at startup. isWaylandSession() is the test that
 * kind() and preferredPlatform() share. preferredPlatform() works from the environment, the
 * arguments and the plugin folders, as no platform name exists yet when it runs.
 */
#include "Platform/Gui/DisplaySession.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>

#include <cstring>

namespace Platform {

bool DisplaySession::isWaylandSession(const QByteArray &waylandDisplay, const QByteArray &sessionType)
{
    // Either variable is enough: a set WAYLAND_DISPLAY wins even over a session type of "x11".
    // Case and outer spaces of the type don't matter.
    return !waylandDisplay.isEmpty() || sessionType.trimmed().toLower() == "wayland";
}

DisplaySession::Kind DisplaySession::kind(const QString &platformName, const QByteArray &waylandDisplay,
                                          const QByteArray &sessionType)
{
    if (platformName.startsWith(QLatin1String("wayland")))
        return Kind::wayland;
    // Qt reports "xcb" on a real X server and under XWayland alike, so only the session's
    // variables can tell them apart.
    if (platformName == QLatin1String("xcb"))
        return isWaylandSession(waylandDisplay, sessionType) ? Kind::xwayland : Kind::x11;
    return Kind::other;
}

DisplaySession::Kind DisplaySession::current()
{
    return kind(QGuiApplication::platformName(), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"));
}

QString DisplaySession::name(Kind kind)
{
    switch (kind) {
    case Kind::x11:
        return QStringLiteral("X11");
    case Kind::xwayland:
        return QStringLiteral("Wayland through XWayland");
    case Kind::wayland:
        return QStringLiteral("native Wayland");
    case Kind::other:
        break;
    }
    return QStringLiteral("no display");
}

bool DisplaySession::hasWaylandPlugin()
{
    QStringList folders;
    // Empty parts are skipped because an empty folder name would make QDir search the current
    // directory.
    for (const QString &path : qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts))
        folders.append(path);
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    for (const QString &folder : std::as_const(folders)) {
        const QDir platforms(QDir(folder).filePath(QStringLiteral("platforms")));
        if (!platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

std::optional<QByteArray> DisplaySession::preferredPlatform(int argc, char **argv)
{
    // A variable that is set but empty counts as no choice.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return std::nullopt;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return std::nullopt;
    }
    if (!isWaylandSession(qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE")))
        return std::nullopt;
    // Without a compositor to talk to, the Wayland plugin would fail anyway.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !hasWaylandPlugin())
        return std::nullopt;
    return QByteArrayLiteral("wayland;xcb");
}

} // namespace Platform
