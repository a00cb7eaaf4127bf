#pragma once

#include "MenuBarUI/MenuBarItem.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace AppUI {

class SettingsModel;

// The "Label" picker of a menu-bar item and, while the label is custom, its
// "Label text" field. The typed text outlives the field; it is written on
// Return and, when the user edited it, when the field leaves the view, but
// only while the item's label is still custom.
class LabelEditor : public QWidget {
    Q_OBJECT
public:
    enum class Mode { automatic, none, custom };

    LabelEditor(SettingsModel *model, const MenuBarUI::MenuBarItem &item, QWidget *parent = nullptr);

    void render(const MenuBarUI::MenuBarItem &item);
    void commitPendingEdits();

    void setMode(Mode mode);
    void saveText();

    static Mode modeOf(const MenuBarUI::LabelMode &label);
    const QString &text() const { return m_text; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fieldAppeared();
    void fieldLeft();

    QPointer<SettingsModel> m_model;
    MenuBarUI::MenuBarItem m_item;
    QString m_text;
    bool m_edited = false;

    QComboBox *m_picker;
    QWidget *m_textRow;
    QLineEdit *m_field;
};

} // namespace AppUI
