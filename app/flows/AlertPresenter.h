#pragma once

#include <QCoroTask>
#include <QString>

namespace App {

// Shows a warning or a notice to the user and resumes when it has been
// dismissed. The sign-in and sign-out report their failures through one of
// these, the user's update check its result; tests put in one that records
// the alerts.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // A warning with a short message and, below it, the error's text (shown
    // as plain text). Resumes when the user has dismissed it.
    virtual QCoro::Task<void> warn(QString message, QString informativeText) = 0;
    // The same for a notice that is no failure.
    virtual QCoro::Task<void> inform(QString message, QString informativeText) = 0;
};

// The real one: the application comes to the front and a message box opens
// above every other window with open() (no nested event loop); warn() and
// inform() resume when it is closed.
class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    QCoro::Task<void> warn(QString message, QString informativeText) override;
    QCoro::Task<void> inform(QString message, QString informativeText) override;
};

} // namespace App
