/*
 * Builds one editing section for each item in the model's layout, with controls below for adding
 * and combining items. Edits go to the model through updateLayout(), and its layoutChanged signal
 * brings them back to render(), which matches the sections to the layout by item id. Account and
 * snapshot changes in the store lead to the same render(). The add menu is filled when it opens,
 * and hiding the pane from within the program commits edits still pending in the sections.
 */
#include "AppUI/Panes/MenuBarPane.h"

#include "AppUI/Panes/AppearanceSection.h"
#include "AppUI/Panes/MenuBarItemSection.h"
#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Panes/SaveProblemLabel.h"
#include "AppUI/Panes/PaneSymbols.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Tr.h"
#include "AppUI/Widgets/FlowLayout.h"
#include "AppUI/Widgets/MenuButton.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace AppUI {

namespace {

} // namespace

MenuBarPane::MenuBarPane(SettingsModel *model, ColorChooser *chooser, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("menuBarPane"));
    m_form = paneForm(this);
    m_form->addWidget(new SaveProblemLabel(model, {SettingsModel::SavedDocument::layout}, m_form->parentWidget()));
    auto *content = m_form->parentWidget();
    // Keyed by item id, so a section can follow its item when the order changes. It must exist
    // before the first render(), which syncs it.
    m_sections = std::make_unique<KeyedRows<QUuid, MenuBarItemSection>>(m_form, 0);

    // The add and combine controls. Tray icons are ordered by the panel, so
    // there is no hint about moving items.
    auto *controls = new PaneSection({}, content);
    controls->setObjectName(QStringLiteral("addItemSection"));
    // The two buttons stand side by side, one above the other when the
    // pane is too narrow for both titles.
    auto *buttons = new QWidget(controls->box());
    auto *row = new FlowLayout(buttons);
    m_add = new MenuButton(controls->box());
    m_add->setObjectName(QStringLiteral("addItemButton"));
    m_add->setText(PaneText::escapeMnemonic(Tr::tr("Add Menu Bar Item")));
    m_add->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_addMenu = new QMenu(m_add);
    m_addMenu->setObjectName(QStringLiteral("addItemMenu"));
    m_add->setMenu(m_addMenu);
    // Filling the menu on opening means it reads the accounts and metrics of that moment, so
    // render() need not keep its entries current.
    connect(m_addMenu, &QMenu::aboutToShow, this, &MenuBarPane::rebuildAddMenu);
    row->addWidget(m_add);
    m_combine = new QPushButton(PaneText::escapeMnemonic(Tr::tr("Combine All into One Item")), controls->box());
    m_combine->setObjectName(QStringLiteral("combineButton"));
    row->addWidget(m_combine);
    controls->rows()->addWidget(buttons);
    m_form->addWidget(controls);

    m_appearance = new AppearanceSection(model, chooser, content);
    m_form->addWidget(m_appearance);
    m_form->addStretch(1);

    // The handler changes only the layout. Sections and button visibility follow when
    // layoutChanged reaches render().
    connect(m_combine, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->updateLayout([](MenuBarUI::MenuBarLayout &layout) { layout = layout.mergingAll(); });
    });

    if (m_model) {
        connect(m_model, &SettingsModel::layoutChanged, this, &MenuBarPane::render);
        UsageEngine::UsageStore *store = m_model->store();
        connect(store, &UsageEngine::UsageStore::accountsChanged, this, &MenuBarPane::render);
        connect(store, &UsageEngine::UsageStore::snapshotsChanged, this, &MenuBarPane::render);
    }
    render();
}

MenuBarPane::~MenuBarPane()
{
    // Rows hidden while the widget goes may still commit; nothing renders then.
    if (m_model) {
        // Both disconnects come before m_model is cleared, since the store is reached through it.
        disconnect(m_model, nullptr, this, nullptr);
        disconnect(m_model->store(), nullptr, this, nullptr);
    }
    m_model = nullptr;
}

void MenuBarPane::render()
{
    if (!m_model)
        return;
    m_renderGate.run([this] {
        // A copy: an edit committed while rows go away replaces the model's.
        const MenuBarUI::MenuBarLayout layout = m_model->layout();
        const QList<MenuBarUI::MenuBarItem> items = layout.shownItems();
        QList<QUuid> ids;
        // The sync callbacks receive only an id, so this maps it back to its place in the list: of
        // three items, the second id gives 1, which selects items[1] and is passed on as the
        // index. Both containers are locals captured by reference, so the callbacks are valid only
        // during this run.
        QHash<QUuid, int> positions;
        for (int i = 0; i < items.size(); ++i) {
            ids.append(items[i].id);
            positions.insert(items[i].id, i);
        }
        m_sections->sync(
            ids,
            [&](const QUuid &id) {
                const int index = positions.value(id);
                return new MenuBarItemSection(m_model, items[index], index, m_form->parentWidget());
            },
            [&](MenuBarItemSection *section, const QUuid &id) {
                const int index = positions.value(id);
                section->render(items[index], index);
            });
        // The menu takes its entries from the accounts; with none it would open empty.
        m_add->setEnabled(!m_model->store()->accounts().isEmpty());
        // Merging needs at least two items: the button is hidden at 0 or 1 and shown from 2.
        m_combine->setVisible(items.size() >= 2);
        m_appearance->render();
    });
}

void MenuBarPane::rebuildAddMenu()
{
    m_addMenu->clear();
    if (!m_model)
        return;
    // The entries stay in the menu after it closes, so their handlers hold a guarded pointer and
    // test it when triggered, in case the model has gone by then.
    QPointer<SettingsModel> model = m_model;
    for (const UsageEngine::Account &account : m_model->store()->accounts()) {
        QAction *header = m_addMenu->addSection(PaneText::escapeMnemonic(
            Tr::tr("%1 \u00B7 %2").arg(account.provider.displayName(), account.displayName())));
        header->setObjectName(QStringLiteral("addItemHeader"));
        for (const UsageCore::MetricID &metric : m_model->metrics(account)) {
            const UsageCore::MetricRef ref{account.id, metric};
            QAction *entry = m_addMenu->addAction(PaneText::escapeMnemonic(m_model->descriptor(ref).title));
            entry->setObjectName(QStringLiteral("addItemEntry"));
            // Identifies the entry apart from its translated title: account "a1" and metric "m1"
            // give "a1|m1".
            entry->setProperty("metricRef", QString(ref.account.rawValue + QLatin1Char('|') + ref.metric.rawValue));
            connect(entry, &QAction::triggered, this, [model, ref] {
                if (model)
                    model->updateLayout([ref](MenuBarUI::MenuBarLayout &layout) {
                        layout = layout.addingItem({ref}, MenuBarUI::MenuBarStyle::percent);
                    });
            });
        }
    }
}

void MenuBarPane::commitPendingEdits()
{
    // Each commit may re-render the pane and replace the sections: go over
    // the keys as they were, and skip a section that went meanwhile.
    const QList<QUuid> ids = m_sections->keys();
    for (const QUuid &id : ids)
        if (MenuBarItemSection *section = m_sections->row(id))
            section->commitPendingEdits();
}

void MenuBarPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised, and leaves
    // edits pending. Switching to another pane is not spontaneous and commits them.
    if (!event->spontaneous())
        commitPendingEdits();
}

} // namespace AppUI
