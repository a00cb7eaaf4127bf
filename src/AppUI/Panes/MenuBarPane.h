#pragma once

#include "AppUI/Widgets/KeyedRows.h"
#include "AppUI/Widgets/RenderGate.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>

class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace AppUI {

class AppearanceSection;
class ColorChooser;
class MenuBarItemSection;
class SettingsModel;

// The Menu Bar pane: one section per menu-bar item, the menu that adds an
// item for one limit, the button that combines all items, and the
// appearance section.
class MenuBarPane : public QWidget {
    Q_OBJECT
public:
    // `chooser` null: the appearance section's own colour dialog.
    explicit MenuBarPane(SettingsModel *model, ColorChooser *chooser = nullptr, QWidget *parent = nullptr);
    ~MenuBarPane() override;

    void render();
    void commitPendingEdits();

    MenuBarItemSection *section(const QUuid &id) const { return m_sections->row(id); }
    QList<QUuid> sectionOrder() const { return m_sections->keys(); }
    QMenu *addMenu() const { return m_addMenu; }
    AppearanceSection *appearance() const { return m_appearance; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void rebuildAddMenu();

    QPointer<SettingsModel> m_model;
    RenderGate m_renderGate;

    QVBoxLayout *m_form;
    std::unique_ptr<KeyedRows<QUuid, MenuBarItemSection>> m_sections;
    QToolButton *m_add;
    QMenu *m_addMenu;
    QPushButton *m_combine;
    AppearanceSection *m_appearance;
};

} // namespace AppUI
