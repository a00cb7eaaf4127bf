/*
 * Asks a question with a destructive action and reports the answer through finished(). In the
 * message box version m_box stands for the question still waiting: open() sets it, and answer() or
 * dismiss() clears it. The fake follows the same course with a flag instead of a box.
 */
#include "AppUI/Widgets/ConfirmationPrompt.h"

#include "AppUI/Widgets/Destructive.h"

#include <QMessageBox>
#include <QPushButton>

namespace AppUI {

ConfirmationPrompt::~ConfirmationPrompt() = default;

MessageBoxConfirmation::MessageBoxConfirmation(QWidget *parent)
    : ConfirmationPrompt(parent)
    , m_parent(parent)
{
}

MessageBoxConfirmation::~MessageBoxConfirmation()
{
    if (m_box) {
        // Disconnected first, so that taking the box down reports no answer.
        m_box->disconnect(this);
        m_box->deleteLater();
    }
}

void MessageBoxConfirmation::open(const QString &title, const QString &message, const QString &actionText)
{
    // The replaced question reports finished(false) before the new box is made.
    if (m_box)
        dismiss();
    auto *box = new QMessageBox(m_parent);
    box->setObjectName(QStringLiteral("confirmationBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(message);
    QPushButton *action = box->addButton(actionText, QMessageBox::DestructiveRole);
    action->setObjectName(QStringLiteral("confirmButton"));
    Destructive::style(action);
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    // Cancel answers both Escape and an Enter pressed at once, so neither confirms by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_box = box;
    connect(box, &QMessageBox::buttonClicked, this, [this, box, action](QAbstractButton *button) {
        if (box == m_box)
            answer(button == action);
    });
    // Covers a box closed without a button. Where a click leads to rejected() as well, the first
    // signal has already cleared m_box and cut the connections, so there is one answer.
    connect(box, &QDialog::rejected, this, [this, box] {
        if (box == m_box)
            answer(false);
    });
    box->open();
}

void MessageBoxConfirmation::dismiss()
{
    if (!m_box)
        return;
    QMessageBox *box = m_box;
    // Cleared and disconnected before close(), which can emit rejected() and would otherwise
    // answer a second time.
    m_box = nullptr;
    box->disconnect(this);
    box->close();
    Q_EMIT finished(false);
}

bool MessageBoxConfirmation::isOpen() const
{
    return !m_box.isNull();
}

void MessageBoxConfirmation::answer(bool confirmed)
{
    if (!m_box)
        return;
    m_box->disconnect(this);
    // Cleared before the signal, so a slot finds isOpen() false and may open the next question.
    m_box = nullptr;
    Q_EMIT finished(confirmed);
}

void FakeConfirmation::open(const QString &title_, const QString &message_, const QString &actionText_)
{
    if (m_open)
        dismiss();
    title = title_;
    message = message_;
    actionText = actionText_;
    ++openCount;
    m_open = true;
}

void FakeConfirmation::dismiss()
{
    answer(false);
}

void FakeConfirmation::answer(bool confirmed)
{
    // With no question open, dismiss() and a repeated answer() emit nothing.
    if (!m_open)
        return;
    m_open = false;
    Q_EMIT finished(confirmed);
}

} // namespace AppUI
