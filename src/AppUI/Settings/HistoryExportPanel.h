#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace AppUI {

// The two windows of a history export: the save panel and the alert shown
// when writing fails. Injected so tests can answer them.
class HistoryExportPanel {
public:
    virtual ~HistoryExportPanel();
    // Asks where to save. `proposedName` is the file name offered;
    // `suffix` is "csv" or "json" (the only kind of file offered). Returns
    // the chosen path, or none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseLocation(QString proposedName, QString suffix) = 0;
    // Shows an export failure; returns at once.
    virtual void showFailure(QString message) = 0;
};

// The real panels: a QFileDialog and a QMessageBox, both opened with open()
// (no nested event loop), parented to `parent` when given.
class FileDialogExportPanel final : public HistoryExportPanel {
public:
    explicit FileDialogExportPanel(QWidget *parent = nullptr) : m_parent(parent) {}
    QCoro::Task<std::optional<QString>> chooseLocation(QString proposedName, QString suffix) override;
    void showFailure(QString message) override;
    // Where the save panel opens: the user's documents folder when it
    // exists, else the home folder (never the process's working folder).
    static QString startFolder();

private:
    QWidget *m_parent;
};

} // namespace AppUI
