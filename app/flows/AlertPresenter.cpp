#include "flows/AlertPresenter.h"

#include "AppUI/Widgets/DialogWaiter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace App {

QCoro::Task<void> MessageBoxAlertPresenter::warn(QString message, QString informativeText)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), message,
                                QMessageBox::Ok);
    // Not WA_DeleteOnClose: it goes once the wait is over.
    // Error texts come from servers and the keyring: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informativeText);
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    const QPointer<QMessageBox> guard(box);
    box->open();
    box->raise();
    box->activateWindow();
    co_await AppUI::DialogWaiter::finished(box);
    if (guard)
        guard->deleteLater();
}

} // namespace App
