#pragma once

#include "AppUI/Settings/SettingsPane.h"
#include <QObject>

namespace AppUI {

// The pane selected in the settings window. Starts on General; setting the
// pane it already holds signals nothing.
class SettingsNavigation : public QObject {
    Q_OBJECT
public:
    explicit SettingsNavigation(QObject *parent = nullptr) : QObject(parent) {}

    SettingsPane pane() const { return m_pane; }
    void setPane(SettingsPane pane);

Q_SIGNALS:
    void paneChanged();

private:
    SettingsPane m_pane = SettingsPane::general;
};

} // namespace AppUI
