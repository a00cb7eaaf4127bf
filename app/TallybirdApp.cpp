#include "TallybirdApp.h"

#include "AppDelegate.h"

#include "AppUI/Settings/AppLanguage.h"
#include "AppUI/Widgets/AppIcon.h"
#include "Persistence/UserDefaults.h"
#include "UsageCore/Log.h"

#include <QApplication>

#include <cstdio>

namespace App {

bool TallybirdApp::hasGraphicalSession()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    // A platform asked for by name that needs no display server.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    return platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal"));
}

int TallybirdApp::main(int argc, char **argv)
{
    // Qt would abort without a display; say what is missing instead.
    if (!hasGraphicalSession()) {
        std::fputs("Tallybird needs a graphical session (no DISPLAY or WAYLAND_DISPLAY).\n", stderr);
        return 1;
    }
    QApplication::setOrganizationName(Persistence::UserDefaults::organizationName());
    QApplication::setApplicationName(Persistence::UserDefaults::applicationName());
    QApplication::setDesktopFileName(QStringLiteral("com.brackenfold.tallybird"));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(AppUI::AppIcon::icon());
    // The interface language, before any widget exists.
    const QString language =
        AppUI::AppLanguage::installTranslations(application, *Persistence::UserDefaults::open());
    qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("Interface language: %1").arg(language);

    AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 0;
    return QApplication::exec();
}

} // namespace App
