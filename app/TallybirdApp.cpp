#include "TallybirdApp.h"

#include "AppDelegate.h"

#include "AppUI/Settings/AppLanguage.h"
#include "Persistence/UserDefaults.h"
#include "UsageCore/Log.h"

#include <QApplication>

namespace App {

int TallybirdApp::main(int argc, char **argv)
{
    QApplication::setOrganizationName(Persistence::UserDefaults::organizationName());
    QApplication::setApplicationName(Persistence::UserDefaults::applicationName());
    QApplication::setDesktopFileName(QStringLiteral("com.brackenfold.tallybird"));
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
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
