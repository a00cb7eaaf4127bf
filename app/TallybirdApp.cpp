#include "TallybirdApp.h"

#include "AppDelegate.h"

#include <QApplication>

namespace App {

int TallybirdApp::main(int argc, char **argv)
{
    QApplication::setOrganizationName(QStringLiteral("brackenfold"));
    QApplication::setApplicationName(QStringLiteral("Tallybird"));
    QApplication::setDesktopFileName(QStringLiteral("com.brackenfold.tallybird"));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The interface language is installed here, before any widget, when
    // the language settings land.

    AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 0;
    return QApplication::exec();
}

} // namespace App
