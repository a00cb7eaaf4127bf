/*
 * Maps each settings pane to its stored name, title and symbol through one constant table. Lookups
 * by pane go through row(), while fromRawValue searches the names directly so that it can report
 * no match. Titles are kept untranslated and are translated on each call.
 */
#include "AppUI/Settings/SettingsPane.h"

#include "AppUI/Widgets/SymbolName.h"

#include <QCoreApplication>

namespace AppUI::SettingsPanes {

namespace {

using namespace SymbolLiterals;

struct Row {
    SettingsPane pane;
    const char *raw;
    const char *title;
    SymbolName symbol;
};

// Row order is the order of allCases(), and SettingsWindow uses positions in that list as sidebar
// row numbers. The titles are only marked for translation here, under the same "AppUI" context
// that title() looks up.
constexpr Row rows[] = {
    {SettingsPane::general, "general", QT_TRANSLATE_NOOP("AppUI", "General"), "gearshape"_symbol},
    {SettingsPane::accounts, "accounts", QT_TRANSLATE_NOOP("AppUI", "Accounts"), "person.2"_symbol},
    {SettingsPane::menuBar, "menuBar", QT_TRANSLATE_NOOP("AppUI", "Menu Bar"), "menubar.rectangle"_symbol},
    {SettingsPane::notifications, "notifications", QT_TRANSLATE_NOOP("AppUI", "Notifications"), "bell.badge"_symbol},
    {SettingsPane::history, "history", QT_TRANSLATE_NOOP("AppUI", "History"), "chart.xyaxis.line"_symbol},
    {SettingsPane::claudeCode, "claudeCode", QT_TRANSLATE_NOOP("AppUI", "Claude Code"), "terminal"_symbol},
    {SettingsPane::shortcuts, "shortcuts", QT_TRANSLATE_NOOP("AppUI", "Shortcuts"), "keyboard"_symbol},
    {SettingsPane::about, "about", QT_TRANSLATE_NOOP("AppUI", "About"), "info.circle"_symbol},
};

const Row &row(SettingsPane pane)
{
    for (const Row &r : rows) {
        if (r.pane == pane)
            return r;
    }
    // A value without a row falls back to the first one, General, so the returned reference is
    // valid for any input.
    return rows[0];
}

} // namespace

QList<SettingsPane> allCases()
{
    QList<SettingsPane> panes;
    for (const Row &r : rows)
        panes.append(r.pane);
    return panes;
}

QString rawValue(SettingsPane pane)
{
    return QString::fromLatin1(row(pane).raw);
}

std::optional<SettingsPane> fromRawValue(QStringView raw)
{
    for (const Row &r : rows) {
        if (raw == QLatin1String(r.raw))
            return r.pane;
    }
    return std::nullopt;
}

QString title(SettingsPane pane)
{
    return QCoreApplication::translate("AppUI", row(pane).title);
}

QString symbol(SettingsPane pane)
{
    return row(pane).symbol;
}

} // namespace AppUI::SettingsPanes
