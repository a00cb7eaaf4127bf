/*
 * Shows the setup wizard in a fixed-size window that is made on the first show() and reused
 * afterwards. The wizard's finish callback closes the window, and closing by any route that
 * reaches closeEvent emits closing(), which runs onClose. Finishing the wizard and using the close
 * button therefore end in the same handler.
 */
#include "AppUI/Settings/SetupWindowController.h"

#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Settings/SetupWizard.h"
#include "AppUI/Tr.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace AppUI {

SetupWindow::SetupWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("setupWindow"));
    setWindowTitle(Tr::tr("Set Up Tallybird"));
    setFixedSize(SetupWizard::wizardWidth, SetupWizard::wizardHeight);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void SetupWindow::closeEvent(QCloseEvent *event)
{
    // Emitted before the window is hidden, so isShown() can still return true while onClose runs.
    Q_EMIT closing();
    event->accept();
}

SetupWindowController::SetupWindowController(SettingsModel *model, QObject *parent)
    : QObject(parent), onClose([] {}), m_model(model)
{
}

SetupWindowController::~SetupWindowController()
{
    // The window is created without a parent and must be deleted here; the wizard goes with it as
    // its child.
    delete m_window.data();
}

bool SetupWindowController::isShown() const
{
    return m_window && m_window->isVisible();
}

void SetupWindowController::show()
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    SetupWindow *window = m_window ? m_window.data() : makeWindow();
    window->show();
    window->raise();
    window->activateWindow();
}

SetupWindow *SetupWindowController::makeWindow()
{
    auto *window = new SetupWindow;
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<SetupWindowController> self(this);
    // The welcome step is set only on creation. A later show() brings back the same wizard in the
    // state it was left in.
    auto *wizard = new SetupWizard(m_model, SetupStep::welcome,
                                   [self] {
                                       if (self && self->m_window)
                                           self->m_window->close();
                                   },
                                   window);
    layout->addWidget(wizard);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    connect(window, &SetupWindow::closing, this, [this] {
        // Read at the moment of closing, so a handler assigned after the window was made still
        // takes effect. It may also be empty.
        if (onClose)
            onClose();
    });
    m_window = window;
    m_wizard = wizard;
    return window;
}

} // namespace AppUI

namespace AppUI {

SetupWizard *SetupWindowController::wizard() const
{
    return m_wizard;
}

} // namespace AppUI
