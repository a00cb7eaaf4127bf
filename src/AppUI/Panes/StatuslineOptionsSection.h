#pragma once

#include "AppUI/Widgets/KeyedRows.h"
#include "AppUI/Panes/PaneSection.h"
#include "UsageCore/MetricRef.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class QComboBox;

namespace ClaudeCodeIntegration {
struct StatuslineOptions;
}

namespace AppUI {

class SettingsModel;
class StatuslineLimitRow;

// "Status line options": model name, effort level, time until reset,
// colours, and which limits the line shows (those of the menu bar, or a
// chosen list with one toggle per offered limit).
class StatuslineOptionsSection : public PaneSection {
    Q_OBJECT
public:
    explicit StatuslineOptionsSection(SettingsModel *model, QWidget *parent = nullptr);

    void render();

    // The tags of the "Limits" picker.
    static QString sameAsMenuBarTag() { return QStringLiteral("menuBar"); }
    static QString chooseTag() { return QStringLiteral("choose"); }

private:
    QCheckBox *addToggle(const QString &title, const QString &name, bool ClaudeCodeIntegration::StatuslineOptions::*field);
    void chooseLimits(const QString &tag);
    void toggleLimit(const UsageCore::MetricRef &ref, bool on);

    QPointer<SettingsModel> m_model;
    QCheckBox *m_showsModel;
    QCheckBox *m_showsEffort;
    QCheckBox *m_showsResetTime;
    QCheckBox *m_usesColor;
    QComboBox *m_limits;
    int m_limitRowsOffset = 0;
    std::unique_ptr<KeyedRows<UsageCore::MetricRef, StatuslineLimitRow>> m_limitRows;
};

} // namespace AppUI
