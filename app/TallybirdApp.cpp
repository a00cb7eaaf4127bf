#include "TallybirdApp.h"

#include "AppDelegate.h"

#include "AppUI/Settings/AppLanguage.h"
#include "AppUI/Widgets/WindowIcons.h"
#include "Platform/Gui/DisplaySession.h"
#include "Persistence/UserDefaults.h"
#include "UsageCore/Log.h"

#include <QApplication>

#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <vector>

namespace App {

namespace {

QtMessageHandler g_qtHandler = nullptr;

// While the application object is made, Qt ends the process with an abort
// when no platform plugin can start (no server at DISPLAY, no compositor at
// WAYLAND_DISPLAY, a plugin missing): say what is missing and exit 1.
void platformStartHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        if (g_qtHandler)
            g_qtHandler(type, context, message);
        return;
    }
    QStringList variables;
    for (const char *name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            variables.append(QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name));
    }
    const QByteArray line = TallybirdApp::noDisplayServerMessage(variables.join(QStringLiteral(" or "))).toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

QString TallybirdApp::noDisplayServerMessage(const QString &displayVariables)
{
    return QStringLiteral("Tallybird needs a graphical session (no display server answers at %1).").arg(displayVariables);
}

bool TallybirdApp::hasGraphicalSession()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    // A platform asked for by name that needs no display server.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    return platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal"));
}

void TallybirdApp::catchFileSizeSignal()
{
    // A write past the file-size limit (ulimit -f) then fails with EFBIG and
    // takes the write-error path instead of ending the program. Caught, not
    // ignored: programs started from here get the default back at exec.
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &action, nullptr);
}

int TallybirdApp::main(int argc, char **argv)
{
    catchFileSizeSignal();
    // Qt would abort without a display; say what is missing instead.
    if (!hasGraphicalSession()) {
        std::fputs("Tallybird needs a graphical session (no DISPLAY or WAYLAND_DISPLAY).\n", stderr);
        return 1;
    }
    QApplication::setOrganizationName(Persistence::UserDefaults::organizationName());
    QApplication::setApplicationName(Persistence::UserDefaults::applicationName());
    QApplication::setDesktopFileName(QStringLiteral("com.brackenfold.tallybird"));
    // On a Wayland session the native platform comes first when Qt has it;
    // the choice goes in as an argument, so the programs we start inherit
    // the environment as it was.
    static QByteArray platform;
    static std::vector<char *> arguments(argv, argv + argc);
    if (const auto preferred = Platform::DisplaySession::preferredPlatform(argc, argv)) {
        platform = *preferred;
        static char platformOption[] = "-platform";
        arguments.insert(arguments.begin() + 1, {platformOption, platform.data()});
        argc += 2;
    }
    arguments.push_back(nullptr);
    g_qtHandler = qInstallMessageHandler(platformStartHandler);
    QApplication application(argc, arguments.data());
    qInstallMessageHandler(g_qtHandler);
    QApplication::setQuitOnLastWindowClosed(false);
    // Windows get the icon as they first show; tray icons get none.
    AppUI::WindowIcons windowIcons;
    // The interface language, before any widget exists.
    const QString language =
        AppUI::AppLanguage::installTranslations(application, *Persistence::UserDefaults::open());
    qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("Interface language: %1").arg(language);
    qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("Display session: %1 (Qt platform %2)")
                                              .arg(Platform::DisplaySession::name(Platform::DisplaySession::current()),
                                                   QGuiApplication::platformName());

    AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 0;
    return QApplication::exec();
}

} // namespace App
