#include "flows/AlertPresenter.h"

#include "AppUI/Widgets/DialogWaiter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

namespace App {

namespace {

QCoro::Task<void> showBox(QMessageBox::Icon icon, QString message, QString informativeText)
{
    auto *box = new QMessageBox(icon, QCoreApplication::applicationName(), message, QMessageBox::Ok);
    // Not WA_DeleteOnClose: the box would be deleted before the resumption
    // that finished() queues is delivered, and warn() would never resume.
    // Error texts come from servers and the keyring: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informativeText);
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    // In front of every other window, another program's included (a keyring
    // prompt, a browser): a box hidden under one is never answered.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    const QPointer<QMessageBox> guard(box);
    box->open();
    box->raise();
    box->activateWindow();
    co_await AppUI::DialogWaiter::finished(box);
    if (guard)
        guard->deleteLater();
}

} // namespace

QCoro::Task<void> MessageBoxAlertPresenter::warn(QString message, QString informativeText)
{
    co_await showBox(QMessageBox::Warning, std::move(message), std::move(informativeText));
}

QCoro::Task<void> MessageBoxAlertPresenter::inform(QString message, QString informativeText)
{
    co_await showBox(QMessageBox::Information, std::move(message), std::move(informativeText));
}

} // namespace App
