#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

namespace AppUI {

// A question with one destructive action and Cancel, shown without a nested
// event loop: open() returns at once and `finished` tells the answer.
// Injected, so tests can answer it.
class ConfirmationPrompt : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ConfirmationPrompt() override;

    // Shows the question; a question still open is replaced.
    virtual void open(const QString &title, const QString &message, const QString &actionText) = 0;
    // Takes the question away as if Cancel was chosen (emits finished(false)).
    virtual void dismiss() = 0;
    virtual bool isOpen() const = 0;

Q_SIGNALS:
    // Once per open(): true for the destructive action.
    void finished(bool confirmed);
};

// The real one: a window-modal QMessageBox opened with open(); the action is
// a DestructiveRole button.
class MessageBoxConfirmation final : public ConfirmationPrompt {
    Q_OBJECT
public:
    explicit MessageBoxConfirmation(QWidget *parent);
    ~MessageBoxConfirmation() override;

    void open(const QString &title, const QString &message, const QString &actionText) override;
    void dismiss() override;
    bool isOpen() const override;

private:
    void answer(bool confirmed);

    QPointer<QWidget> m_parent;
    QPointer<QMessageBox> m_box;
};

// For tests: records what was asked; answer() plays the user's choice.
class FakeConfirmation final : public ConfirmationPrompt {
    Q_OBJECT
public:
    using ConfirmationPrompt::ConfirmationPrompt;

    void open(const QString &title, const QString &message, const QString &actionText) override;
    void dismiss() override;
    bool isOpen() const override { return m_open; }
    void answer(bool confirmed);

    QString title;
    QString message;
    QString actionText;
    int openCount = 0;

private:
    bool m_open = false;
};

} // namespace AppUI
