#include "TallybirdApp.h"

#include "AppDelegate.h"

#include "AppUI/Settings/AppLanguage.h"

#include <QApplication>
#include <QSettings>

namespace App {

int TallybirdApp::main(int argc, char **argv)
{
    QApplication::setOrganizationName(QStringLiteral("brackenfold"));
    QApplication::setApplicationName(QStringLiteral("Tallybird"));
    QApplication::setDesktopFileName(QStringLiteral("com.brackenfold.tallybird"));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The interface language, before any widget exists.
    {
        QSettings defaults(QStringLiteral("brackenfold"), QStringLiteral("Tallybird"));
        AppUI::AppLanguage::installTranslations(application, defaults);
    }

    AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 0;
    return QApplication::exec();
}

} // namespace App
