/*
 * Creates the widget of a settings pane and pairs it with a function that commits its unfinished
 * edits. The pane value selects the class, viewOf wraps the new widget, and a value without a case
 * ends at the placeholder page.
 */
#include "AppUI/Panes/SettingsPaneFactory.h"

#include "AppUI/Panes/AboutPane.h"
#include "AppUI/Panes/AccountRow.h"
#include "AppUI/Panes/AccountsPane.h"
#include "AppUI/Panes/ClaudeCodePane.h"
#include "AppUI/Panes/GeneralPane.h"
#include "AppUI/Panes/HistoryPane.h"
#include "AppUI/Panes/LanguageSection.h"
#include "AppUI/Panes/MenuBarItemSection.h"
#include "AppUI/Panes/MenuBarPane.h"
#include "AppUI/Panes/NotificationsPane.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Panes/ShortcutsPane.h"

#include <QLabel>
#include <QVBoxLayout>

namespace AppUI::SettingsPaneFactories {

namespace {

// Works for a pane class that has commitPendingEdits, without a common base class.
template <typename Pane>
SettingsPaneView viewOf(Pane *pane)
{
    // The function may outlive the widget. The QPointer becomes null when the pane is destroyed,
    // and the call then does nothing.
    QPointer<Pane> guarded(pane);
    return {pane, [guarded] {
                if (guarded)
                    guarded->commitPendingEdits();
            }};
}

} // namespace

SettingsPaneView placeholder(SettingsPane pane)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("placeholderPane"));
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(SettingsPanes::title(pane), page);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    // The page has no edits, so its function is empty. Callers must test for that, since calling
    // an empty std::function throws.
    return {page, {}};
}

SettingsPaneView build(SettingsPane pane, SettingsModel *model)
{
    switch (pane) {
    case SettingsPane::general:
        return viewOf(new GeneralPane(model, new LanguageSection));
    case SettingsPane::accounts:
        return viewOf(new AccountsPane(model));
    case SettingsPane::menuBar:
        return viewOf(new MenuBarPane(model));
    case SettingsPane::notifications:
        return viewOf(new NotificationsPane(model));
    case SettingsPane::history:
        return viewOf(new HistoryPane(model));
    case SettingsPane::claudeCode:
        return viewOf(new ClaudeCodePane(model));
    case SettingsPane::shortcuts:
        return viewOf(new ShortcutsPane(model));
    case SettingsPane::about:
        return viewOf(new AboutPane(model));
    }
    return placeholder(pane);
}

} // namespace AppUI::SettingsPaneFactories
