#pragma once

#include "Shortcuts/KeyCombo.h"
#include "Shortcuts/ShortcutSettings.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace Shortcuts {
class ShortcutRecorder;
}

namespace AppUI {

class SettingsModel;

// The Shortcuts pane: a recorder for each global shortcut (the popover, and
// refreshing now), each with a warning while the desktop refused its combo.
// A combo already taken by the row above is refused by us, not by the
// desktop: that row says so instead, and the row above keeps its own state.
class ShortcutsPane : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsPane(SettingsModel *model, QWidget *parent = nullptr);

    void render();
    void commitPendingEdits() {}

private:
    using Field = std::optional<Shortcuts::KeyCombo> Shortcuts::ShortcutSettings::*;
    struct Row {
        Field field;
        Shortcuts::ShortcutRecorder *recorder;
        QLabel *warning;
    };
    Row makeRow(const QString &title, const QString &name, Field field, QWidget *parent, QVBoxLayout *rows);

    QPointer<SettingsModel> m_model;
    QList<Row> m_rows;
};

} // namespace AppUI
