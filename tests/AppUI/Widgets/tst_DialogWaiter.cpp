// The wait for a dialog opened with open(): it ends with the dialog's result,
// also when the dialog is deleted on close or goes away with its parent.
#include "AppUI/Widgets/DialogWaiter.h"

#include <QDialog>
#include <QPointer>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Takes the QPointer by value, so the coroutine keeps its own guard while suspended. `out` must
// outlive the wait; it stays empty until the wait ends, so has_value() tells that it did.
QCoro::Task<> record(QPointer<QDialog> dialog, std::optional<int> *out)
{
    *out = co_await AppUI::DialogWaiter::finished(dialog);
}

// The order counts: the endings that delete the dialog come last, because the test picks them out
// with `ending >= int(Ending::deleteIt)`.
enum class Ending { accept, reject, doneWithThree, deleteIt, deleteParent };

} // namespace

class TestDialogWaiter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endsWithTheResult_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<bool>("deleteOnClose");
        QTest::addColumn<int>("result");
        QTest::newRow("accepted") << int(Ending::accept) << false << int(QDialog::Accepted);
        QTest::newRow("rejected") << int(Ending::reject) << false << int(QDialog::Rejected);
        // 3 is neither Accepted (1) nor Rejected (0), so this row shows that the number itself
        // gets through.
        QTest::newRow("done(3)") << int(Ending::doneWithThree) << false << 3;
        QTest::newRow("accepted, deleted on close") << int(Ending::accept) << true << int(QDialog::Accepted);
        QTest::newRow("rejected, deleted on close") << int(Ending::reject) << true << int(QDialog::Rejected);
        QTest::newRow("done(3), deleted on close") << int(Ending::doneWithThree) << true << 3;
        // A dialog deleted without a result counts as rejected.
        QTest::newRow("deleted while open") << int(Ending::deleteIt) << false << int(QDialog::Rejected);
        QTest::newRow("deleted with its parent") << int(Ending::deleteParent) << false << int(QDialog::Rejected);
    }
    void endsWithTheResult()
    {
        QFETCH(int, ending);
        QFETCH(bool, deleteOnClose);
        QFETCH(int, result);
        auto parent = std::make_unique<QWidget>();
        auto *dialog = new QDialog(parent.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
        const QPointer<QDialog> guard(dialog);
        dialog->open();
        std::optional<int> out;
        QCoro::Task<> waiting = record(dialog, &out);
        QTest::qWait(10);
        // The dialog is still open here, so a value now would mean that the wait ended too early.
        QVERIFY(!out);

        switch (Ending(ending)) {
        case Ending::accept:
            dialog->accept();
            break;
        case Ending::reject:
            dialog->reject();
            break;
        case Ending::doneWithThree:
            dialog->done(3);
            break;
        case Ending::deleteIt:
            // The dialog takes itself out of its parent's children, so the parent doesn't delete
            // it a second time at the end.
            delete dialog;
            break;
        case Ending::deleteParent:
            parent.reset();
            break;
        }
        QTRY_VERIFY(out.has_value());
        QCOMPARE(*out, result);
        QCOMPARE(guard.isNull(), deleteOnClose || ending >= int(Ending::deleteIt));
        // Only one ending counts.
        QTest::qWait(10);
        // With delete on close the dialog's destruction follows its result; that must not turn an
        // Accepted (1) into a Rejected (0).
        QCOMPARE(*out, result);
    }

    // With no dialog there is nothing that could finish later, so the wait has to end by itself
    // instead of hanging until the check times out.
    void aNullDialogIsRejectedAtOnce()
    {
        std::optional<int> out;
        QCoro::Task<> waiting = record(QPointer<QDialog>(), &out);
        QTRY_VERIFY(out.has_value());
        QCOMPARE(*out, int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestDialogWaiter)
#include "tst_DialogWaiter.moc"
