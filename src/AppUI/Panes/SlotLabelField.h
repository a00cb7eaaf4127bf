#pragma once

#include "MenuBarUI/MenuBarItem.h"
#include "UsageCore/MetricRef.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace AppUI {

class SettingsModel;

// The label of one value slot of a menu-bar item: automatic (no entry),
// hidden (an empty entry) or a text of the user's own. Stored on Return and,
// when the user edited the field, when the row leaves the view.
class SlotLabelField : public QWidget {
    Q_OBJECT
public:
    SlotLabelField(SettingsModel *model, const MenuBarUI::MenuBarItem &item, const UsageCore::MetricRef &ref,
                   QWidget *parent = nullptr);

    void render(const MenuBarUI::MenuBarItem &item);
    void commitPendingEdits();

    void save();
    void reset();

    const UsageCore::MetricRef &ref() const { return m_ref; }
    QLineEdit *field() const { return m_field; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void load();

    QPointer<SettingsModel> m_model;
    MenuBarUI::MenuBarItem m_item;
    UsageCore::MetricRef m_ref;
    bool m_edited = false;

    QLabel *m_title;
    QLineEdit *m_field;
    QToolButton *m_reset;
};

} // namespace AppUI
