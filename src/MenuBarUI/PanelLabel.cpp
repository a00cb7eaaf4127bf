/*
 * Turns a menu-bar item into plain strings: its figures on one line, a copy with the digits masked
 * for measuring, and a name made from its refs. Both text and itemName walk their list once and
 * compare each entry with the one before, so the order of segments and refs decides where a
 * provider's name is written. No state is kept between calls.
 */
#include "MenuBarUI/PanelLabel.h"

#include "UsageCore/MetricDescriptor.h"
#include "UsageEngine/ProviderText.h"

#include <QSet>
#include <QStringList>

namespace MenuBarUI::PanelLabel {

namespace {

bool showsSeveralProviders(const MenuBarContent &content)
{
    QSet<UsageCore::ProviderID> providers;
    for (const MenuBarSegment &segment : content.segments) {
        if (segment.provider)
            providers.insert(*segment.provider);
    }
    return providers.size() > 1;
}

} // namespace

QString text(const MenuBarContent &content)
{
    const bool named = showsSeveralProviders(content);
    std::optional<UsageCore::ProviderID> previous;
    QStringList segments;
    for (const MenuBarSegment &segment : content.segments) {
        QStringList parts;
        // With segments Claude, Claude, Codex the name is written before the first and the third.
        // A segment without a provider resets previous, so the same provider is named again after
        // it.
        if (named && segment.provider && segment.provider != previous)
            parts.append(segment.provider->displayName());
        previous = segment.provider;
        if (segment.label)
            parts.append(*segment.label);
        parts.append(segment.valueText);
        if (segment.resetText)
            parts.append(*segment.resetText);
        segments.append(parts.join(QLatin1Char(' ')));
    }
    QString out = segments.join(QStringLiteral(" \u00B7 "));
    if (content.prefix)
        out = out.isEmpty() ? *content.prefix : *content.prefix + QLatin1Char(' ') + out;
    return out;
}

QString guide(const QString &label)
{
    QString out = label;
    for (QChar &c : out) {
        if (c.isDigit())
            c = QLatin1Char('8');
    }
    return out;
}

QString itemName(const MenuBarItem &item)
{
    if (item.label.kind == LabelMode::Kind::custom) {
        const QString custom = UsageEngine::ProviderText::trimSpacesAndTabs(item.label.text);
        if (!custom.isEmpty())
            return custom;
    }
    // One group per run of refs of one provider and account.
    QStringList groups;
    QStringList limits;
    QString groupName;
    std::optional<UsageCore::AccountID> groupAccount;
    // Ends the current run; before the first ref limits is empty, so nothing is added.
    const auto close = [&] {
        if (!limits.isEmpty())
            groups.append(groupName + QLatin1Char(' ') + limits.join(QStringLiteral(", ")));
        limits.clear();
    };
    for (const UsageCore::MetricRef &ref : item.refs) {
        const auto provider = ref.metric.provider();
        const QString name = provider ? provider->displayName() : QString();
        // A second account of the same provider starts its own group, so the provider's name can
        // appear twice.
        if (limits.isEmpty() || name != groupName || ref.account != groupAccount) {
            close();
            groupName = name;
            groupAccount = ref.account;
        }
        const QString limit = UsageCore::MetricDescriptor::describe(ref.metric).iconLabel;
        if (!limits.contains(limit))
            limits.append(limit);
    }
    close();
    // A ref without a provider has an empty name, which would leave a leading space.
    return groups.join(QStringLiteral(" \u00B7 ")).trimmed();
}

} // namespace MenuBarUI::PanelLabel
