/*
 * Creates the settings window on demand, brings it to the front and carries its geometry over
 * between runs. The selected pane lives in a navigation object owned here, so it can be set before
 * a window exists. Geometry is written when the window emits hidden(), or on destruction if it is
 * still visible, and read back when a window is made.
 */
#include "AppUI/Settings/SettingsWindowController.h"

#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Settings/SettingsNavigation.h"
#include "AppUI/Settings/SettingsWindow.h"
#include "Persistence/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QThread>

namespace AppUI {

QString SettingsWindowController::geometryKey()
{
    return QStringLiteral("CountwrenSettingsWindow/geometry");
}

SettingsWindowController::SettingsWindowController(SettingsModel *model, SettingsPaneFactory factory,
                                                   std::shared_ptr<QSettings> defaults, QObject *parent)
    : QObject(parent),
      m_model(model),
      m_navigation(new SettingsNavigation(this)),
      m_factory(factory ? std::move(factory) : SettingsPaneFactory(&SettingsPaneFactories::build)),
      m_defaults(defaults ? std::move(defaults)
                          : std::shared_ptr<QSettings>(Persistence::UserDefaults::open()))
{
}

SettingsWindowController::~SettingsWindowController()
{
    if (m_window) {
        // A window that is already hidden had its geometry saved through hidden().
        if (m_window->isVisible())
            saveGeometry();
        // The window has no parent, so nothing else in the ownership tree deletes it.
        delete m_window.data();
    }
}

void SettingsWindowController::show(std::optional<SettingsPane> pane)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // Set before makeWindow(), so a new window builds the requested pane straight away instead of
    // building another one first.
    if (pane)
        m_navigation->setPane(*pane);
    SettingsWindow *window = m_window ? m_window.data() : makeWindow();
    m_model->refreshLaunchAtLogin();
    window->show();
    window->raise();
    window->activateWindow();
}

SettingsWindow *SettingsWindowController::makeWindow()
{
    auto *window = new SettingsWindow(m_model, m_navigation, m_factory);
    window->setWindowFlag(Qt::Window);
    window->resize(SettingsWindow::defaultWidth, SettingsWindow::defaultHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window->size());
        // On an available area of 1920 by 1080 at the origin, the default 760 by 560 window lands
        // at (580, 260).
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    // Centred first, so a geometry kept from an earlier run wins.
    const QByteArray saved = m_defaults->value(geometryKey()).toByteArray();
    if (!saved.isEmpty())
        window->restoreGeometry(saved);
    connect(window, &SettingsWindow::hidden, this, &SettingsWindowController::saveGeometry);
    m_window = window;
    return window;
}

void SettingsWindowController::saveGeometry()
{
    if (!m_window)
        return;
    m_defaults->setValue(geometryKey(), m_window->saveGeometry());
}

} // namespace AppUI

namespace AppUI {

SettingsWindow *SettingsWindowController::window() const
{
    return m_window;
}

} // namespace AppUI
