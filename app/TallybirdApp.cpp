#include "TallybirdApp.h"

#include "AppDelegate.h"

#include "AppUI/Settings/AppLanguage.h"
#include "AppUI/Widgets/AppIcon.h"
#include "UsageCore/Log.h"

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
    QApplication::setWindowIcon(AppUI::AppIcon::icon());
    // The interface language, before any widget exists.
    {
        QSettings defaults(QStringLiteral("brackenfold"), QStringLiteral("Tallybird"));
        const QString language = AppUI::AppLanguage::installTranslations(application, defaults);
        qCInfo(UsageCore::lcApp).noquote() << QStringLiteral("Interface language: %1").arg(language);
    }

    AppDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 0;
    return QApplication::exec();
}

} // namespace App
