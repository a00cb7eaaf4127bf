// The real failure alert: a warning box opened without a nested event
// loop, above every other window (a keyring's prompt, the setup window),
// showing outside text as plain text, resuming when dismissed.
#include "flows/AlertPresenter.h"

#include "EngineWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

class TestAlertPresenter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void warnResumesWhenDismissed()
    {
        App::MessageBoxAlertPresenter alerts;
        QMessageBox *seen = nullptr;
        QString text;
        QString informative;
        Qt::TextFormat informativeFormat = Qt::AutoText;
        bool onTop = false;
        // Scheduled before warn() is called, because the wait below returns only once the box is
        // dismissed. The callback runs inside that wait, so the locals it captures by reference
        // are still alive.
        QTimer::singleShot(50, this, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                    // Only compared with null after the wait. What the test needs from the box is
                    // copied out here, before the click that dismisses it.
                    seen = box;
                    onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                    text = box->text();
                    informative = box->informativeText();
                    // The label is found by the object name Qt gives it. If it isn't found, the
                    // format stays AutoText and the comparison below fails.
                    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
                        informativeFormat = label->textFormat();
                    box->button(QMessageBox::Ok)->click();
                }
            }
        });
        EngineTest::wait(alerts.warn(QStringLiteral("Claude sign-in failed"), QStringLiteral("<b>HTTP 500</b> & more")));
        QVERIFY(seen);
        QCOMPARE(text, QStringLiteral("Claude sign-in failed"));
        QCOMPARE(informative, QStringLiteral("<b>HTTP 500</b> & more"));
        // With AutoText, the <b> in the sample would be taken for rich text and rendered as bold.
        QCOMPARE(informativeFormat, Qt::PlainText);
        QVERIFY(onTop);
    }
};

QTEST_MAIN(TestAlertPresenter)
#include "tst_AlertPresenter.moc"
