/*
 * Makes the widget for a settings pane together with a function that commits its pending edits.
 * build() picks the pane class by the enum value, and viewOf() pairs the new widget with its
 * function. A value without a case gets placeholder(), which shows only the title and has nothing
 * to commit.
 */
#include "AppUI/SettingsPaneFactory.h"

#include "AppUI/AboutPane.h"
#include "AppUI/AccountRow.h"
#include "AppUI/AccountsPane.h"
#include "AppUI/ClaudeCodePane.h"
#include "AppUI/GeneralPane.h"
#include "AppUI/HistoryPane.h"
#include "AppUI/LanguageSection.h"
#include "AppUI/MenuBarItemSection.h"
#include "AppUI/MenuBarPane.h"
#include "AppUI/NotificationsPane.h"
#include "AppUI/SettingsModel.h"
#include "AppUI/ShortcutsPane.h"

#include <QLabel>
#include <QVBoxLayout>

namespace AppUI::SettingsPaneFactories {

namespace {

template <typename Pane>
SettingsPaneView viewOf(Pane *pane)
{
    // The function may be called after the pane is deleted: the QPointer is null by then and the
    // call does nothing.
    QPointer<Pane> guarded(pane);
    return {pane, [guarded] {
                if (guarded)
                    guarded->commitPendingEdits();
            }};
}

} // namespace

SettingsPaneView placeholder(SettingsPane pane)
{
    // Made without a parent; the layout and the label belong to the page and go with it.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("placeholderPane"));
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(SettingsPanes::title(pane), page);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return {page, {}};
}

SettingsPaneView build(SettingsPane pane, SettingsModel *model)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point at
    // a pane added without a case. At run time such a value reaches the placeholder below.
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
