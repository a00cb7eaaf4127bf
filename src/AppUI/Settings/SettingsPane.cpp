#include "AppUI/Settings/SettingsPane.h"

#include <QCoreApplication>

namespace AppUI::SettingsPanes {

namespace {

struct Row {
    SettingsPane pane;
    const char *raw;
    const char *title;
    const char *symbol;
};

constexpr Row rows[] = {
    {SettingsPane::general, "general", QT_TRANSLATE_NOOP("AppUI", "General"), "gearshape"},
    {SettingsPane::accounts, "accounts", QT_TRANSLATE_NOOP("AppUI", "Accounts"), "person.2"},
    {SettingsPane::menuBar, "menuBar", QT_TRANSLATE_NOOP("AppUI", "Menu Bar"), "menubar.rectangle"},
    {SettingsPane::notifications, "notifications", QT_TRANSLATE_NOOP("AppUI", "Notifications"), "bell.badge"},
    {SettingsPane::history, "history", QT_TRANSLATE_NOOP("AppUI", "History"), "chart.xyaxis.line"},
    {SettingsPane::claudeCode, "claudeCode", QT_TRANSLATE_NOOP("AppUI", "Claude Code"), "terminal"},
    {SettingsPane::shortcuts, "shortcuts", QT_TRANSLATE_NOOP("AppUI", "Shortcuts"), "keyboard"},
    {SettingsPane::about, "about", QT_TRANSLATE_NOOP("AppUI", "About"), "info.circle"},
};

const Row &row(SettingsPane pane)
{
    for (const Row &r : rows) {
        if (r.pane == pane)
            return r;
    }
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
    return QString::fromLatin1(row(pane).symbol);
}

} // namespace AppUI::SettingsPanes
