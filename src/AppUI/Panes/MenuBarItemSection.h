#pragma once

#include "AppUI/Widgets/KeyedRows.h"
#include "MenuBarUI/MenuBarItem.h"
#include "MenuBarUI/MenuBarLayout.h"
#include "UsageCore/MetricRef.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace AppUI {

class DisclosureGroup;
class LabelEditor;
class PaneSection;
class SettingsModel;
class SlotLabelField;

// One menu-bar item in the Menu Bar pane: style, label, reset time, the
// limits it shows, the value labels, and splitting or removing it. Every
// change is addressed by the item's id in the model's current layout.
class MenuBarItemSection : public QWidget {
    Q_OBJECT
public:
    MenuBarItemSection(SettingsModel *model, const MenuBarUI::MenuBarItem &item, int index,
                       QWidget *parent = nullptr);
    ~MenuBarItemSection() override;

    void render(const MenuBarUI::MenuBarItem &item, int index);
    void commitPendingEdits();

    const MenuBarUI::MenuBarItem &item() const { return m_item; }
    LabelEditor *labelEditor() const { return m_labelEditor; }
    DisclosureGroup *limitsGroup() const { return m_limits; }
    DisclosureGroup *valueLabelsGroup() const { return m_valueLabels; }
    // The toggle of one limit, or null.
    QCheckBox *limitToggle(const UsageCore::MetricRef &ref) const;
    SlotLabelField *slotField(const UsageCore::MetricRef &ref) const;

    // Whether the value labels are offered for an item.
    static bool offersValueLabels(const MenuBarUI::MenuBarItem &item);

private:
    void edit(const std::function<MenuBarUI::MenuBarLayout(const MenuBarUI::MenuBarLayout &, const QUuid &)> &op);

    QPointer<SettingsModel> m_model;
    MenuBarUI::MenuBarItem m_item;
    int m_index;

    PaneSection *m_section;
    QComboBox *m_style;
    LabelEditor *m_labelEditor;
    QCheckBox *m_showsReset;
    DisclosureGroup *m_limits;
    std::unique_ptr<KeyedRows<UsageCore::MetricRef, QWidget>> m_limitRows;
    DisclosureGroup *m_valueLabels;
    std::unique_ptr<KeyedRows<UsageCore::MetricRef, SlotLabelField>> m_slotRows;
    QPushButton *m_split;
    QPushButton *m_remove;
};

} // namespace AppUI
