#include "AppUI/Settings/HistoryExportPanel.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace AppUI {

HistoryExportPanel::~HistoryExportPanel() = default;

QCoro::Task<std::optional<QString>> FileDialogExportPanel::chooseLocation(QString proposedName, QString suffix)
{
    QPointer<QFileDialog> dialog = new QFileDialog(m_parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(suffix);
    dialog->setNameFilter(suffix == QLatin1String("csv") ? QStringLiteral("CSV (*.csv)") : QStringLiteral("JSON (*.json)"));
    dialog->selectFile(proposedName);
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

void FileDialogExportPanel::showFailure(QString message)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tallybird"), message, QMessageBox::Ok, m_parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace AppUI
