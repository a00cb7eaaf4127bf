#pragma once

#include "AppUI/Settings/SettingsModel.h"

#include <QLabel>
#include <QList>

namespace AppUI {

// The line at the top of a pane that says why its document could not be
// saved while the save waits ("Couldn't save settings: No space left on
// device"); hidden otherwise.
class SaveProblemLabel final : public QLabel {
    Q_OBJECT
public:
    SaveProblemLabel(SettingsModel *model, QList<SettingsModel::SavedDocument> documents, QWidget *parent = nullptr);

private:
    void refresh();

    SettingsModel *m_model;
    QList<SettingsModel::SavedDocument> m_documents;
};

} // namespace AppUI
