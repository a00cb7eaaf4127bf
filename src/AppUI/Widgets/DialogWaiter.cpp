#include "AppUI/Widgets/DialogWaiter.h"

#include <QCoroSignal>
#include <QDialog>

namespace AppUI {

void DialogWaiter::end(int result)
{
    // finished() and then the deletion of a dialog closed for good: only
    // the first counts.
    if (m_ended)
        return;
    m_ended = true;
    Q_EMIT ended(result);
}

QCoro::Task<int> DialogWaiter::finished(QPointer<QDialog> dialog)
{
    if (!dialog)
        co_return QDialog::Rejected;
    DialogWaiter waiter;
    DialogWaiter *target = &waiter;
    connect(dialog.data(), &QDialog::finished, target, &DialogWaiter::end);
    connect(dialog.data(), &QObject::destroyed, target, [target] { target->end(QDialog::Rejected); });
    const int result = co_await qCoro(target, &DialogWaiter::ended);
    co_return result;
}

} // namespace AppUI
