/*
 * Computes what a menu-bar item says, leaving colours and positions to the drawing code. For each
 * ref, content fetches a reading through the lookup and passes it to makeSegment, which names the
 * metric and fills in either a usage window or a money amount. content then adds what depends on
 * the whole item: provider, account, glyph and the user's own slot label. The time is passed in,
 * so all segments of one item are measured against the same moment.
 */
#include "MenuBarUI/MenuBarContentBuilder.h"

#include "MenuBarUI/Tr.h"
#include "UsageCore/Decimal.h"
#include "UsageCore/MetricDescriptor.h"
#include "UsageCore/MoneyAmount.h"
#include "UsageCore/Pace.h"
#include "UsageCore/UsageFormat.h"
#include "UsageCore/UsageWindow.h"
#include "UsageEngine/ProviderText.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace MenuBarUI::MenuBarRenderer {

using UsageCore::MetricDescriptor;
using UsageCore::MetricReading;
using UsageCore::MetricRef;
using UsageCore::MoneyAmount;
using UsageCore::Pace;
using UsageCore::ProviderID;
using UsageCore::UsageLevel;
using UsageCore::UsageWindow;

namespace {

// 0 at or below 0, 100 above 100; NaN stays NaN (and reads as critical).
double clampedPercent(double percent)
{
    // Both comparisons are false for NaN, so it falls through to the last return.
    if (percent <= 0)
        return 0;
    if (percent > 100)
        return 100;
    return percent;
}

// Takes the used percentage whatever the display setting is, so the level does not flip when the
// user switches to remaining.
UsageLevel usedLevel(double percent)
{
    return UsageLevel::forUsedPercent(clampedPercent(percent));
}

void fillWindow(MenuBarSegment &segment, const UsageWindow &window, const QString &title, bool showsReset,
                const MenuBarAppearance &appearance, UsageCore::Timestamp now)
{
    const bool remaining = appearance.displayValue == MenuBarAppearance::DisplayValue::remaining;
    const double clamped = clampedPercent(window.usedPercent);

    // In used mode the formatter gets the unclamped figure, while the fraction stops at 1. In
    // remaining mode both use the clamped one: 120 used gives 0 left, not -20.
    segment.valueText = UsageCore::UsageFormat::percent(remaining ? 100 - clamped : window.usedPercent);
    segment.fraction = remaining ? (100 - clamped) / 100 : clamped / 100;
    segment.level = usedLevel(window.usedPercent);

    const std::optional<Pace> pace = Pace::evaluate(window, now, 0.1);
    if (pace) {
        // The status is stored even with the time marker off, because pace colours are a separate
        // setting.
        segment.pace = pace->status;
        // The marker is mirrored together with the fraction: with a quarter of the window elapsed
        // it stands at 0.25 for used and at 0.75 for remaining, so the two stay comparable.
        if (appearance.showsTimeMarker)
            segment.timeMarker = remaining ? 1 - pace->elapsedFraction : pace->elapsedFraction;
    }

    std::optional<QString> countdown;
    if (window.resetsAt) {
        double seconds = *window.resetsAt - now;
        // A reset time already passed, or one that is not a number, counts down from 0 instead of
        // giving a negative duration.
        if (std::isnan(seconds) || seconds < 0)
            seconds = 0;
        countdown = UsageCore::UsageFormat::countdown(seconds);
    }
    // The countdown is worked out even when it is not shown, since the spoken sentence below
    // includes it either way.
    if (showsReset)
        segment.resetText = countdown;

    // Both values go into one arg call, so a "%2" inside the title is not taken for a placeholder.
    segment.accessibilityText = (remaining ? Tr::tr("%1: %2 left") : Tr::tr("%1: %2 used")).arg(title, segment.valueText);
    if (countdown)
        segment.accessibilityText += Tr::tr(", resets in %1").arg(*countdown);
}

void fillMoney(MenuBarSegment &segment, const MoneyAmount &money, const QString &title,
               const MenuBarAppearance &appearance)
{
    const bool remaining = appearance.displayValue == MenuBarAppearance::DisplayValue::remaining;

    std::optional<UsageCore::Decimal> amount;
    // The stated remainder wins over a computed one. With a limit of 50 and 20 used the result is
    // 30; without a limit the used amount is shown instead.
    if (remaining) {
        if (money.remaining)
            amount = money.remaining;
        else if (money.used && money.limit)
            amount = *money.limit - *money.used;
        else
            amount = money.used;
    } else {
        amount = money.used ? money.used : money.remaining;
    }

    // Matters only when there is no amount: a limit that was turned off reads as "Off" and does
    // not count as missing, so it is not dimmed like absent data.
    const bool off = money.isOffWithoutAmounts();
    if (amount)
        segment.valueText = UsageCore::UsageFormat::compactMoney(*amount, money.currency, QLocale());
    else
        //: The value of a spending limit the user turned off; shown in the tray icon.
        segment.valueText = off ? Tr::tr("Off") : QStringLiteral("\u2013");

    // Without a percentage, fraction and level stay empty, which the drawing code reads as having
    // no bar to draw.
    if (const std::optional<double> percent = money.usedPercent()) {
        const double clamped = clampedPercent(*percent);
        segment.fraction = remaining ? (100 - clamped) / 100 : clamped / 100;
        segment.level = usedLevel(*percent);
    }

    if (off)
        segment.accessibilityText = Tr::tr("%1: turned off").arg(title);
    else
        segment.accessibilityText = title + QStringLiteral(": ") + segment.valueText;
    segment.isMissing = !amount && !off;
}

} // namespace

MenuBarSegment makeSegment(const MetricRef &ref, const std::optional<MetricReading> &reading, bool showLabel,
                           bool showsReset, const MenuBarAppearance &appearance, UsageCore::Timestamp now)
{
    // With a reading, its display name also goes into the description; without one, the ref's
    // metric is all there is to name the segment.
    const MetricDescriptor descriptor = reading ? MetricDescriptor::describe(reading->metric, reading->displayName)
                                                : MetricDescriptor::describe(ref.metric);
    MenuBarSegment segment;
    if (showLabel) {
        // The icon label is meant to stand beside a provider glyph, so a metric without a provider
        // keeps the short label.
        const bool icon = appearance.showsProviderIcons && ref.metric.provider().has_value();
        segment.label = icon ? descriptor.iconLabel : descriptor.shortLabel;
    }

    if (!reading) {
        segment.valueText = QStringLiteral("\u2013");
        segment.isMissing = true;
        segment.accessibilityText = Tr::tr("%1: no data yet").arg(descriptor.title);
        return segment;
    }

    segment.isStale = reading->isStale;
    if (const UsageWindow *window = reading->value.windowIf())
        fillWindow(segment, *window, descriptor.title, showsReset, appearance, now);
    else if (const MoneyAmount *money = reading->value.moneyIf())
        fillMoney(segment, *money, descriptor.title, appearance);
    return segment;
}

MenuBarContent content(const MenuBarItem &item, const MenuBarAppearance &appearance, UsageCore::Timestamp now,
                       const ReadingLookup &reading)
{
    MenuBarContent result;
    bool showLabels = false;
    bool icons = false;
    switch (item.label.kind) {
    case LabelMode::Kind::automatic:
        // Glyphs and labels belong to the automatic mode; compact drops the labels but can still
        // have glyphs.
        showLabels = item.style != MenuBarStyle::compact;
        icons = appearance.showsProviderIcons;
        break;
    case LabelMode::Kind::none:
        break;
    case LabelMode::Kind::custom: {
        const QString prefix = UsageEngine::ProviderText::trimSpacesAndTabs(item.label.text);
        // A prefix of blanks is left unset, so the item can still count as empty.
        if (!prefix.isEmpty())
            result.prefix = prefix;
        break;
    }
    }

    std::optional<ProviderID> previousProvider;
    for (const MetricRef &ref : item.refs) {
        MenuBarSegment segment = makeSegment(ref, reading(ref), showLabels, item.showsReset, appearance, now);
        segment.provider = ref.metric.provider();
        segment.account = ref.account;
        // The glyph marks the start of a run of one provider: for A, A, B, A it is set on the
        // first, third and fourth segments. A ref without a provider also ends the run.
        segment.showsProviderIcon = icons && segment.provider && segment.provider != previousProvider;
        previousProvider = segment.provider;

        if (showLabels) {
            // A slot label replaces the generated one only where labels are shown. A blank entry
            // removes the label, while no entry keeps the generated one.
            const auto slot = item.slotLabels.constFind(ref);
            if (slot != item.slotLabels.constEnd()) {
                const QString text = UsageEngine::ProviderText::trimSpacesAndTabs(slot.value());
                segment.label = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            }
        }
        result.segments.append(segment);
    }
    return result;
}

QString accessibilityLabel(const MenuBarContent &content)
{
    QStringList sentences;
    for (const MenuBarSegment &segment : content.segments)
        sentences.append(segment.accessibilityText);
    const QString joined = sentences.join(QStringLiteral("; "));
    // With the prefix "Work" and no segments the result is "Work" alone, without a dangling colon.
    if (content.prefix)
        return joined.isEmpty() ? *content.prefix : *content.prefix + QStringLiteral(": ") + joined;
    return joined.isEmpty() ? QStringLiteral("Tallybird") : joined;
}

QList<QList<MenuBarSegment>> ringGroups(const QList<MenuBarSegment> &segments)
{
    QList<QList<MenuBarSegment>> groups;
    for (const MenuBarSegment &segment : segments) {
        // The empty check must come first, as last() needs an element. Only the latest group can
        // grow, so four segments of one account split into three and one, and accounts A, B, A
        // give three groups.
        if (!groups.isEmpty() && groups.last().size() < 3 && groups.last().first().account == segment.account)
            groups.last().append(segment);
        else
            groups.append({segment});
    }
    return groups;
}

} // namespace MenuBarUI::MenuBarRenderer
