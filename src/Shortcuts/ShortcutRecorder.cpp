/*
 * Turns key presses into a stored shortcut, with m_isRecording as the switch that decides whether
 * a key is recorded or handled as on a plain button. A click sets it and grabs the keyboard; from
 * then on key presses go to handleRecordingKey, which ignores, refuses, clears, cancels or
 * accepts. The last three, and a loss of focus, go through stopRecording, so grab and flag change
 * together. The title follows from m_isRecording and m_combo, so updateTitle must run after either
 * changes.
 */
#include "Shortcuts/ShortcutRecorder.h"

#include "Shortcuts/KeyCodes.h"
#include "Shortcuts/Tr.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace Shortcuts {

namespace {

constexpr int recorderWidth = 150;

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

ShortcutRecorder::ShortcutRecorder(QWidget *parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, &ShortcutRecorder::startRecording);
    updateTitle();
}

ShortcutRecorder::~ShortcutRecorder()
{
    if (m_isRecording)
        releaseKeyboard();
}

void ShortcutRecorder::setCombo(std::optional<KeyCombo> combo)
{
    m_combo = combo;
    updateTitle();
}

QSize ShortcutRecorder::sizeHint() const
{
    // The width doesn't depend on the title, so the preferred size stays put while the text
    // switches between prompt and shortcut.
    return {recorderWidth, QPushButton::sizeHint().height()};
}

void ShortcutRecorder::updateTitle()
{
    if (m_isRecording)
        setText(Tr::tr("Type shortcut…"));
    else if (!m_combo)
        setText(Tr::tr("Record Shortcut"));
    else
        // A button text: "&" would become a mnemonic.
        setText(m_combo->displayString().replace(QLatin1Char('&'), QLatin1String("&&")));
}

void ShortcutRecorder::startRecording()
{
    if (m_isRecording)
        return;
    m_isRecording = true;
    updateTitle();
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
}

void ShortcutRecorder::stopRecording()
{
    if (!m_isRecording)
        return;
    // Cleared before the grab is released, so a nested call, such as one from focusOutEvent,
    // returns at the guard above.
    m_isRecording = false;
    releaseKeyboard();
    updateTitle();
}

std::optional<quint32> ShortcutRecorder::carbonKeyCode(int qtKey, quint32 nativeScanCode)
{
    // A non-zero scan code missing from the table gives no result: the Qt key is not tried as a
    // second choice.
    const auto key = nativeScanCode != 0 ? KeyCodes::byX11Keycode(nativeScanCode) : KeyCodes::byQtKey(qtKey);
    if (!key)
        return std::nullopt;
    return key->carbon;
}

bool ShortcutRecorder::event(QEvent *event)
{
    // Accepting the override makes every key, Ctrl+Q included, arrive here
    // as a key press instead of running an application shortcut.
    if (m_isRecording && event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QPushButton::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    if (!m_isRecording) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    handleRecordingKey(event);
}

void ShortcutRecorder::handleRecordingKey(QKeyEvent *event)
{
    // A modifier pressed on its own is the start of a combination, so it is passed over without a
    // beep. Auto-repeat is skipped so that a held key counts once.
    if (event->isAutoRepeat() || isModifierKey(event->key()))
        return;
    // Other flags, such as KeypadModifier, are masked out; otherwise the NoModifier comparison
    // below would fail for a keypad key.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    const auto keyCode = carbonKeyCode(event->key(), event->nativeScanCode());
    if (!keyCode) {
        QApplication::beep();
        return;
    }
    // Forward delete with a modifier, such as Ctrl+Delete, falls through and is treated as a
    // candidate shortcut.
    if (*keyCode == KeyCodes::carbonDelete
        || (*keyCode == KeyCodes::carbonForwardDelete && modifiers == Qt::NoModifier)) {
        stopRecording();
        m_combo.reset();
        // stopRecording has already set the title from the old combo, so it is set again.
        updateTitle();
        if (onChange)
            onChange(std::nullopt);
        return;
    }
    if (*keyCode == KeyCodes::carbonEscape) {
        stopRecording();
        return;
    }
    const KeyCombo candidate = KeyCombo::fromQt(*keyCode, modifiers);
    if (!candidate.isValid()) {
        QApplication::beep();
        return;
    }
    // Recording ends before onChange runs, so the callback finds the keyboard released and combo()
    // up to date.
    stopRecording();
    m_combo = candidate;
    updateTitle();
    if (onChange)
        onChange(candidate);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent *event)
{
    stopRecording();
    QPushButton::focusOutEvent(event);
}

} // namespace Shortcuts
