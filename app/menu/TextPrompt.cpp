/*
 * Builds a modal text dialog from a request, waits for it without blocking the event loop, and
 * turns its result code into an answer. Each button ends the dialog with its own code, so that one
 * number carries the choice across the wait. The field is read after the dialog finishes, which is
 * why the dialog must outlive its closing and is released only then.
 */
#include "menu/TextPrompt.h"

#include "AppUI/Widgets/DialogWaiter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace App {

QString DialogTextPrompt::dialogName()
{
    return QStringLiteral("textPrompt");
}

QString DialogTextPrompt::fieldName()
{
    return QStringLiteral("textPromptField");
}

QCoro::Task<TextPromptAnswer> DialogTextPrompt::ask(TextPromptRequest request)
{
    // Has no parent to delete it, so the coroutine schedules the deletion itself after reading the
    // field.
    auto *dialog = new QDialog;
    dialog->setObjectName(dialogName());
    // Not deleted on close: the field is read once the wait is over.
    dialog->setWindowTitle(QCoreApplication::applicationName());

    auto *layout = new QVBoxLayout(dialog);
    auto *message = new QLabel(request.message, dialog);
    message->setObjectName(QStringLiteral("textPromptMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);

    if (!request.informativeText.isEmpty()) {
        auto *informative = new QLabel(request.informativeText, dialog);
        informative->setObjectName(QStringLiteral("textPromptInformative"));
        informative->setTextFormat(Qt::PlainText);
        informative->setWordWrap(true);
        layout->addWidget(informative);
    }

    auto *field = new QLineEdit(request.text, dialog);
    field->setObjectName(fieldName());
    field->setMinimumSize(220, 24);
    layout->addWidget(field);

    // Buttons keep the given order; the dialog ends with the pressed
    // button's index + 1 (0 stays "closed otherwise").
    auto *buttons = new QDialogButtonBox(dialog);
    const qsizetype count = request.buttons.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The first test wins, so a lone button accepts; of three, the middle one keeps the action
        // role.
        QDialogButtonBox::ButtonRole role = QDialogButtonBox::ActionRole;
        if (i == 0)
            role = QDialogButtonBox::AcceptRole;
        else if (i == count - 1)
            role = QDialogButtonBox::RejectRole;
        QString title = request.buttons.at(i);
        // A single ampersand would mark a shortcut key and vanish from the title; "Save & Quit"
        // becomes "Save && Quit".
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        QPushButton *button = buttons->addButton(title, role);
        button->setObjectName(QStringLiteral("textPromptButton%1").arg(i));
        // An auto-default button would take over as the default on gaining focus.
        button->setAutoDefault(false);
        button->setDefault(i == 0);
        const int code = int(i) + 1;
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, code] { dialog->done(code); });
    }
    layout->addWidget(buttons);
    // Return in the field presses the default button.
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [dialog, count] {
        if (count > 0)
            dialog->done(1);
    });

    // The dialog may be destroyed during the wait, and the field, its child, with it.
    const QPointer<QDialog> guard(dialog);
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    field->setFocus();
    field->selectAll();

    const int result = co_await AppUI::DialogWaiter::finished(dialog);
    TextPromptAnswer answer;
    // With three buttons, code 2 gives index 1, while 0 or 4 gives -1.
    answer.button = result >= 1 && result <= count ? result - 1 : -1;
    if (guard) {
        answer.text = field->text();
        guard->deleteLater();
    }
    co_return answer;
}

} // namespace App
