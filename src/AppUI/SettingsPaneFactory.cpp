#include "AppUI/SettingsPaneFactory.h"

#include "AppUI/SettingsModel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace AppUI::SettingsPaneFactories {

namespace {

template <typename Pane>
SettingsPaneView viewOf(Pane *pane)
{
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
    return {page, {}};
}

SettingsPaneView build(SettingsPane pane, SettingsModel *model)
{
    Q_UNUSED(model);
    switch (pane) {
    case SettingsPane::general:
    case SettingsPane::accounts:
    case SettingsPane::menuBar:
    case SettingsPane::notifications:
    case SettingsPane::history:
    case SettingsPane::claudeCode:
    case SettingsPane::shortcuts:
    case SettingsPane::about:
        break;
    }
    return placeholder(pane);
}

} // namespace AppUI::SettingsPaneFactories
