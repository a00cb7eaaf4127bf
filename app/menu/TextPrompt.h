#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace App {

// A small modal question with a one-line text field: a bold message, a
// plain informative text below it, the field, and a row of buttons.
struct TextPromptRequest {
    QString message;
    QString informativeText;
    // What the field holds when the prompt opens.
    QString text;
    // Button titles in order of importance: the first is the default
    // button (Return), the last one is the cancel button (Escape).
    QStringList buttons;
};

struct TextPromptAnswer {
    // Index into the request's buttons of the one pressed; -1 when the
    // prompt was closed some other way.
    int button = -1;
    // The field's text as the user left it, untrimmed.
    QString text;

    friend bool operator==(const TextPromptAnswer &, const TextPromptAnswer &) = default;
};

// Asks the user for a text and resumes when the prompt is closed. The
// menu-bar editor asks through one of these; tests put in one that answers
// on its own.
class TextPrompt {
public:
    virtual ~TextPrompt() = default;
    virtual QCoro::Task<TextPromptAnswer> ask(TextPromptRequest request) = 0;
};

// The real one: a dialog opened with open() (no nested event loop) and
// brought to the front, the field focused with its text selected. Every
// text is shown as plain text.
class DialogTextPrompt final : public TextPrompt {
public:
    QCoro::Task<TextPromptAnswer> ask(TextPromptRequest request) override;

    // The dialog's object name, and its field's, for tests.
    static QString dialogName();
    static QString fieldName();
};

} // namespace App
