#pragma once

#include "flows/AlertPresenter.h"

#include <QStringList>

// Counts the alerts the root shows; each is dismissed at once.
class CountingAlerts final : public App::AlertPresenter {
public:
    QStringList shown;
    QCoro::Task<void> warn(QString message, QString informativeText) override
    {
        shown.append(message + QStringLiteral(": ") + informativeText);
        co_return;
    }
    QCoro::Task<void> inform(QString message, QString informativeText) override
    {
        shown.append(message + QStringLiteral(": ") + informativeText);
        co_return;
    }
};
