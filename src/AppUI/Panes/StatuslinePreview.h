#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>


namespace AppUI {

class ElidedLineEdit;
class SettingsModel;

// The "Preview" row of the Claude Code pane: the status line as Claude Code
// would show it now, without colours, with sample model and effort values in
// front. Redrawn every 30 s and whenever what it shows changes.
class StatuslinePreview : public QWidget {
    Q_OBJECT
public:
    explicit StatuslinePreview(SettingsModel *model, QWidget *parent = nullptr);

    void render();
    // The whole text shown.
    QString text() const;
    // As drawn at the line's width (elided with "…" when it is longer).
    QString shownText() const;

    // "Opus (high) · ", "Opus · ", "Effort high · " or nothing.
    static QString samplePrefix(bool showsModel, bool showsEffort);

private:
    QPointer<SettingsModel> m_model;
    ElidedLineEdit *m_value;
    QTimer m_timer;
};

} // namespace AppUI
