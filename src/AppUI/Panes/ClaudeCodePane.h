#pragma once

#include "ClaudeCodeIntegration/StatuslineStatus.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace AppUI {

class AutoStartSection;
class LaunchersSection;
class PaneSection;
class SettingsModel;
class StatuslineOptionsSection;
class StatuslinePreview;

// The Claude Code pane: the status line's install state with its buttons,
// the error of the last Claude Code operation and the preview; the status
// line options; the notice about the former product's leftover hook; the
// terminal launchers and the auto-start schedule.
class ClaudeCodePane : public QWidget {
    Q_OBJECT
public:
    explicit ClaudeCodePane(SettingsModel *model, QWidget *parent = nullptr);

    void render();
    void commitPendingEdits() {}

protected:
    void showEvent(QShowEvent *event) override;

private:
    void renderStatusRow(const ClaudeCodeIntegration::StatuslineStatus &status);

    QPointer<SettingsModel> m_model;
    PaneSection *m_statusSection;
    QHBoxLayout *m_statusLine;
    QWidget *m_statusSymbol = nullptr;
    QLabel *m_statusTitle;
    QLabel *m_statusDetail;
    QPushButton *m_install;
    QPushButton *m_update;
    QPushButton *m_uninstall;
    QLabel *m_error;
    StatuslinePreview *m_preview;
    StatuslineOptionsSection *m_options;
    PaneSection *m_hooks;
    LaunchersSection *m_launchers;
    AutoStartSection *m_autoStart;
    std::optional<ClaudeCodeIntegration::StatuslineStatus::Kind> m_shownKind;
};

} // namespace AppUI
