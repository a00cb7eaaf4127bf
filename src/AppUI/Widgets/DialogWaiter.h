#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class QDialog;

namespace AppUI {

// Waits for a dialog opened with open() to be answered, without a nested
// event loop. Awaiting the dialog's own finished() is not enough: QCoro
// resumes through a queued call whose context is the dialog, so a dialog
// deleted on close (WA_DeleteOnClose) or with its parent takes the
// resumption with it and the coroutine never goes on. Here the resumption
// belongs to a waiter of its own, and a dialog that goes away counts as
// rejected.
class DialogWaiter final : public QObject {
    Q_OBJECT
public:
    // The dialog's result code (QDialog::Accepted, Rejected or what it was
    // done() with); QDialog::Rejected when it is deleted first or is null.
    static QCoro::Task<int> finished(QPointer<QDialog> dialog);

Q_SIGNALS:
    void ended(int result);

private:
    DialogWaiter() = default;
    void end(int result);

    bool m_ended = false;
};

} // namespace AppUI
