#pragma once

// The account, items and readings the real tray tests show.

#include "MenuBarUI/MenuBarLayout.h"
#include "UsageCore/MetricReading.h"
#include "UsageCore/UsageWindow.h"

#include <QUuid>

#include <optional>

namespace TrayTestData {

inline const UsageCore::AccountID account(QUuid(QStringLiteral("aaaaaaaa-1111-2222-3333-444444444444")));
inline const QUuid idA(QStringLiteral("0a0a0a0a-0000-4000-8000-00000000000a"));
inline const QUuid idB(QStringLiteral("0b0b0b0b-0000-4000-8000-00000000000b"));

// Item A shows the session as rings; item B the week in `secondStyle`.
inline MenuBarUI::MenuBarLayout twoItems(MenuBarUI::MenuBarStyle secondStyle)
{
    MenuBarUI::MenuBarItem a;
    a.id = idA;
    a.refs = {UsageCore::MetricRef{account, UsageCore::MetricID::claudeSession()}};
    a.style = MenuBarUI::MenuBarStyle::concentric;
    MenuBarUI::MenuBarItem b;
    b.id = idB;
    b.refs = {UsageCore::MetricRef{account, UsageCore::MetricID::claudeWeekly()}};
    b.style = secondStyle;
    return MenuBarUI::MenuBarLayout({a, b}, MenuBarUI::MenuBarAppearance());
}

// The session at 85 %, anything else at 30 %.
inline std::optional<UsageCore::MetricReading> reading(const UsageCore::MetricRef &ref)
{
    UsageCore::MetricReading r;
    r.metric = ref.metric;
    UsageCore::UsageWindow w;
    w.usedPercent = ref.metric == UsageCore::MetricID::claudeSession() ? 85 : 30;
    r.value = w;
    return r;
}

} // namespace TrayTestData
