#pragma once

#include "Shortcuts/KeyCombo.h"

#include <QPushButton>
#include <functional>
#include <optional>

namespace Shortcuts {

// A button that records one global shortcut. A click (or the space bar)
// starts recording; while recording it holds the keyboard, so that even
// Ctrl+Q is recorded rather than run. Then:
// - Backspace (with any modifiers) clears the shortcut; so does Delete
//   without modifiers;
// - Esc stops and keeps the previous shortcut;
// - a valid combo is taken; an invalid one beeps and recording goes on;
// - losing the focus stops without a change.
// Changes made by the user are reported through onChange.
class ShortcutRecorder : public QPushButton {
    Q_OBJECT
public:
    explicit ShortcutRecorder(QWidget *parent = nullptr);
    ~ShortcutRecorder() override;

    std::optional<KeyCombo> combo() const { return m_combo; }
    // Shows `combo` (the model's value); does not call onChange.
    void setCombo(std::optional<KeyCombo> combo);
    bool isRecording() const { return m_isRecording; }
    void startRecording();

    // Called with the new shortcut (none when cleared).
    std::function<void(std::optional<KeyCombo>)> onChange;

    QSize sizeHint() const override;

    // The Carbon key code of a key press: its X keycode through the key
    // table, or its Qt key on a US layout when there is no native code.
    static std::optional<quint32> carbonKeyCode(int qtKey, quint32 nativeScanCode);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void stopRecording();
    void updateTitle();
    void handleRecordingKey(QKeyEvent *event);

    std::optional<KeyCombo> m_combo;
    bool m_isRecording = false;
};

} // namespace Shortcuts
