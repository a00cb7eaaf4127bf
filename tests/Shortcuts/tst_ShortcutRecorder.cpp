// The shortcut recorder on the offscreen platform (no native scan codes, so
// keys map through the US layout): recording, clearing, cancelling, beeps
// for invalid combos, application shortcuts held off, focus loss.
#include "Shortcuts/ShortcutRecorder.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace Shortcuts;

namespace {

// The first number is what carbonKeyCode returns, not a Qt key: 40 is K, 96 below is F5. The
// second is a mask of modifier flags, in which optionKey stands for Alt.
const KeyCombo ctrlShiftK{40, KeyCombo::controlKey | KeyCombo::shiftKey};
const KeyCombo altF5{96, KeyCombo::optionKey};

// The layout is set on the window, so adding the two widgets makes them its children. They go when
// the window does, and the raw pointers need no delete.
struct Window {
    QWidget window;
    ShortcutRecorder *recorder = nullptr;
    QLineEdit *other = nullptr;
    // An entry without a value is a report that the combo was cleared, so an empty list and a list
    // holding nullopt mean different things.
    QList<std::optional<KeyCombo>> reports;

    Window()
    {
        auto *layout = new QVBoxLayout(&window);
        recorder = new ShortcutRecorder;
        other = new QLineEdit;
        layout->addWidget(recorder);
        layout->addWidget(other);
        recorder->onChange = [this](std::optional<KeyCombo> combo) { reports.append(combo); };
        window.show();
        window.activateWindow();
    }
};

} // namespace

class TestShortcutRecorder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Covers the text in its three states: no combo, a combo set, and recording, which hides the
    // combo that is still set.
    void titles()
    {
        ShortcutRecorder recorder;
        QCOMPARE(recorder.text(), QStringLiteral("Record Shortcut"));
        recorder.setCombo(altF5);
        QCOMPARE(recorder.text(), QStringLiteral("Alt+F5"));
        recorder.startRecording();
        QCOMPARE(recorder.text(), QStringLiteral("Type shortcut\u2026"));
        QCOMPARE(recorder.sizeHint().width(), 150);
    }

    void recordsCtrlShiftK()
    {
        Window w;
        QTest::mouseClick(w.recorder, Qt::LeftButton);
        QVERIFY(w.recorder->isRecording());
        // The grab sends keys to the recorder while it records. It must be gone once a combo is
        // taken, or the rest of the application would get no keys.
        QCOMPARE(QWidget::keyboardGrabber(), w.recorder);
        QTest::keyClick(w.recorder, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!w.recorder->isRecording());
        QCOMPARE(QWidget::keyboardGrabber(), nullptr);
        QCOMPARE(w.recorder->combo(), std::optional<KeyCombo>(ctrlShiftK));
        QCOMPARE(w.recorder->text(), QStringLiteral("Ctrl+Shift+K"));
        QCOMPARE(w.reports, QList<std::optional<KeyCombo>>{ctrlShiftK});
    }

    // Rows where stillRecording is true are refused keys: nothing is reported and the old combo
    // stays. Rows with reported true and no combo are clears.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("stillRecording");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<std::optional<KeyCombo>>("combo");
        // Must equal the combo that keys() sets before recording, since Esc has to leave that one
        // in place.
        const std::optional<KeyCombo> previous = altF5;
        const std::optional<KeyCombo> none;
        QTest::newRow("backspace clears") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << false << true << none;
        QTest::newRow("super+backspace clears")
            << int(Qt::Key_Backspace) << Qt::KeyboardModifiers(Qt::MetaModifier) << false << true << none;
        QTest::newRow("delete clears") << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << false << true << none;
        // Ctrl turns Delete into an ordinary key with code 117, whereas Super on Backspace above
        // still clears.
        QTest::newRow("ctrl+delete is a combo")
            << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << true
            << std::optional<KeyCombo>(KeyCombo{117, KeyCombo::controlKey});
        QTest::newRow("esc cancels") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << false << false << previous;
        // Shift does not count as a modifier that makes a letter valid.
        QTest::newRow("shift+A beeps") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
                                       << false << previous;
        QTest::newRow("plain A beeps") << int(Qt::Key_A) << Qt::KeyboardModifiers() << true << false << previous;
        // Ctrl would be enough for a letter, so it is the key itself that is refused here.
        QTest::newRow("keypad key beeps")
            << int(Qt::Key_Clear) << Qt::KeyboardModifiers(Qt::ControlModifier) << true << false << previous;
        // A function key is valid with no modifiers, hence the mask of 0.
        QTest::newRow("F6 alone") << int(Qt::Key_F6) << Qt::KeyboardModifiers() << false << true
                                  << std::optional<KeyCombo>(KeyCombo{97, 0});
        // With Shift held Qt names the symbol, not the key. On the US layout ! is on the 1 key, so
        // the code is 18 and Shift stays in the mask.
        QTest::newRow("shifted symbol is its key")
            << int(Qt::Key_Exclam) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << false
            << true << std::optional<KeyCombo>(KeyCombo{18, KeyCombo::controlKey | KeyCombo::shiftKey});
        QTest::newRow("super+alt+space")
            << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::MetaModifier | Qt::AltModifier) << false << true
            << std::optional<KeyCombo>(KeyCombo{49, KeyCombo::cmdKey | KeyCombo::optionKey});
        QTest::newRow("keypad flag dropped")
            << int(Qt::Key_K) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier) << false << true
            << std::optional<KeyCombo>(KeyCombo{40, KeyCombo::controlKey});
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, stillRecording);
        QFETCH(bool, reported);
        QFETCH(std::optional<KeyCombo>, combo);
        Window w;
        w.recorder->setCombo(altF5);
        w.recorder->click();
        QVERIFY(w.recorder->isRecording());
        QTest::keyClick(w.recorder, Qt::Key(key), modifiers);
        QCOMPARE(w.recorder->isRecording(), stillRecording);
        QCOMPARE(w.recorder->combo(), stillRecording ? std::optional<KeyCombo>(altF5) : combo);
        QCOMPARE(w.reports.size(), reported ? 1 : 0);
        // The list has an entry only when something was reported, so first() must not be called
        // otherwise.
        if (reported)
            QCOMPARE(w.reports.first(), combo);
        // While recording the text is the prompt, so it says nothing about the combo.
        if (!stillRecording)
            QCOMPARE(w.recorder->text(), combo ? combo->displayString() : QStringLiteral("Record Shortcut"));
    }

    // Uses keyPress without a release, as when a user builds up a chord: Ctrl, then Shift, with
    // the main key still to come.
    void modifierPressesAloneDoNothing()
    {
        Window w;
        w.recorder->click();
        QTest::keyPress(w.recorder, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(w.recorder, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(w.recorder->isRecording());
        QVERIFY(w.reports.isEmpty());
    }

    void applicationShortcutsAreRecordedNotRun()
    {
        Window w;
        int quits = 0;
        auto *quit = new QAction(&w.window);
        quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        quit->setShortcutContext(Qt::ApplicationShortcut);
        w.window.addAction(quit);
        connect(quit, &QAction::triggered, this, [&] { ++quits; });
        // Qt matches shortcuts against the active window, so the action could not fire before
        // this.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.recorder->setFocus();

        // Not recording: the shortcut runs.
        QTest::keyClick(w.recorder, Qt::Key_Q, Qt::ControlModifier);
        // Shows that the action does fire, without which the unchanged count after recording would
        // prove nothing.
        QCOMPARE(quits, 1);

        w.recorder->click();
        QTest::keyClick(w.recorder, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits, 1);
        QCOMPARE(w.recorder->combo(), std::optional<KeyCombo>(KeyCombo{12, KeyCombo::controlKey}));
    }

    // keyClick sends a press and a release. Recording is still on afterwards, so the Space that
    // starts it is not taken as the shortcut.
    void spaceStartsRecording()
    {
        Window w;
        w.recorder->setFocus();
        QTest::keyClick(w.recorder, Qt::Key_Space);
        QVERIFY(w.recorder->isRecording());
    }

    void focusLossStopsWithoutChange()
    {
        Window w;
        w.recorder->setCombo(altF5);
        w.recorder->click();
        QVERIFY(w.recorder->isRecording());
        // The event is sent directly and handled before sendEvent returns, so the test needs no
        // real focus change and no waiting.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(w.recorder, &out);
        QVERIFY(!w.recorder->isRecording());
        QCOMPARE(QWidget::keyboardGrabber(), nullptr);
        QCOMPARE(w.recorder->combo(), std::optional<KeyCombo>(altF5));
        QCOMPARE(w.recorder->text(), QStringLiteral("Alt+F5"));
        QVERIFY(w.reports.isEmpty());
    }

    void nativeScanCodesWin()
    {
        // X keycode 45 is the K key whatever the layout calls it.
        QCOMPARE(ShortcutRecorder::carbonKeyCode(Qt::Key_Z, 45), std::optional<quint32>(40));
        // A scan code of 0 means none is known, and the Qt key decides.
        QCOMPARE(ShortcutRecorder::carbonKeyCode(Qt::Key_K, 0), std::optional<quint32>(40));
        // An unknown scan code other than 0 gives no result, even though Key_K alone would map to
        // 40. X keycodes are evdev codes plus 8, so K is 37 + 8 = 45.
        QCOMPARE(ShortcutRecorder::carbonKeyCode(Qt::Key_K, 37 + 8 + 200), std::nullopt);
    }
};

QTEST_MAIN(TestShortcutRecorder)
#include "tst_ShortcutRecorder.moc"
