/*
 * Shows the save dialog and the failure alert of an export without blocking the event loop.
 * chooseLocation() is a coroutine that opens the dialog, suspends until it finishes, and then
 * reads the chosen file before letting the dialog go. showFailure() opens a message box that
 * deletes itself, so nothing has to wait for it.
 */
#include "AppUI/Settings/HistoryExportPanel.h"

#include "AppUI/Widgets/DialogWaiter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>

namespace AppUI {

HistoryExportPanel::~HistoryExportPanel() = default;

// The texts are taken by value so that the coroutine holds its own copies, whatever happens to the
// caller's while it is suspended.
QCoro::Task<std::optional<QString>> FileDialogExportPanel::chooseLocation(QString proposedName, QString suffix)
{
    // Kept after it closes: the chosen file is read from it once the wait
    // is over, then it goes.
    auto *dialog = new QFileDialog(m_parent);
    dialog->setObjectName(QStringLiteral("exportSavePanel"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Added by the dialog when the user types a name without an extension.
    dialog->setDefaultSuffix(suffix);
    dialog->setNameFilter(suffix == QLatin1String("csv") ? QStringLiteral("CSV (*.csv)") : QStringLiteral("JSON (*.json)"));
    dialog->setDirectory(startFolder());
    dialog->selectFile(proposedName);
    // The dialog can be destroyed together with its parent during the wait; the guard then turns
    // null and the result is none.
    const QPointer<QFileDialog> guard(dialog);
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    const int result = co_await DialogWaiter::finished(guard.data());
    std::optional<QString> chosen;
    if (guard) {
        const QStringList files = guard->selectedFiles();
        // A file can be selected even when the dialog was cancelled, so the result code is checked
        // as well.
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
            chosen = files.first();
        // Deleted from the event loop, not on the spot, because this code may be resuming from
        // within one of the dialog's own signals.
        guard->deleteLater();
    }
    co_return chosen;
}

QString FileDialogExportPanel::startFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void FileDialogExportPanel::showFailure(QString message)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tallybird"), message, QMessageBox::Ok, m_parent);
    // Characters such as "<" in a path or system message appear as they are instead of being read
    // as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace AppUI
