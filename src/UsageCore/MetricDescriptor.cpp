/*
 * Finds the names and the unit under which a metric is shown. describe() first looks the id up in
 * a table of fixed metrics. An id that is not there counts as a percentage and takes its label
 * from the display name, the prettified qualifier or the raw text, in that order; its base then
 * decides the prefix of the title.
 */
#include "UsageCore/MetricDescriptor.h"

#include "UsageCore/Tr.h"

#include <QCoreApplication>

#include <array>

namespace UsageCore {

namespace {

// Holds only pointers to literals and an enum, so the table can be constexpr; QStrings are made
// once a row matches.
struct FixedMetric {
    const char16_t *id;
    const char *title; // translated at lookup
    const char16_t *shortLabel;
    const char16_t *iconLabel;
    MetricDescriptor::Unit unit;
};

using Unit = MetricDescriptor::Unit;

// Rows are matched on the whole id, so their order is free but each id must be unique. The array
// size has to equal the number of rows, since a missing row would leave null pointers.
constexpr std::array<FixedMetric, 8> fixedMetrics = {{
    {u"claude.session", QT_TRANSLATE_NOOP("UsageCore", "Claude 5-hour"), u"5h", u"5h", Unit::percent},
    {u"claude.weekly", QT_TRANSLATE_NOOP("UsageCore", "Claude weekly · All models"), u"Wk", u"Wk", Unit::percent},
    {u"claude.extra", QT_TRANSLATE_NOOP("UsageCore", "Claude extra usage"), u"Extra", u"Extra", Unit::money},
    {u"codex.session", QT_TRANSLATE_NOOP("UsageCore", "Codex 5-hour"), u"Cx 5h", u"5h", Unit::percent},
    {u"codex.weekly", QT_TRANSLATE_NOOP("UsageCore", "Codex weekly"), u"Cx Wk", u"Wk", Unit::percent},
    {u"codex.credits", QT_TRANSLATE_NOOP("UsageCore", "Codex credits"), u"Cx $", u"$", Unit::money},
    {u"console.credits", QT_TRANSLATE_NOOP("UsageCore", "API credits"), u"API $", u"$", Unit::money},
    {u"console.spend", QT_TRANSLATE_NOOP("UsageCore", "API spend"), u"Spend", u"Spend", Unit::money},
}};

} // namespace

// The short label is copied, not moved, into its member because the icon label may still need the
// parameter. Members are initialised in the order the class declares them, so shortLabel must stay
// declared before iconLabel.
MetricDescriptor::MetricDescriptor(MetricID id, QString title, QString shortLabel,
                                   std::optional<QString> iconLabel, Unit unit)
    : id(std::move(id))
    , title(std::move(title))
    , shortLabel(shortLabel)
    , iconLabel(iconLabel ? std::move(*iconLabel) : std::move(shortLabel))
    , unit(unit)
{
}

MetricDescriptor MetricDescriptor::describe(const MetricID &metric,
                                            const std::optional<QString> &displayName)
{
    for (const FixedMetric &fixed : fixedMetrics) {
        if (metric.rawValue == QStringView(fixed.id)) {
            // The context must be the one the table gives to QT_TRANSLATE_NOOP, or no translation
            // is found and the English text is shown.
            return MetricDescriptor(metric, QCoreApplication::translate("UsageCore", fixed.title),
                                    QString::fromUtf16(fixed.shortLabel),
                                    QString::fromUtf16(fixed.iconLabel), fixed.unit);
        }
    }

    QString label;
    if (displayName) {
        label = *displayName;
    } else if (const auto qualifier = metric.qualifier()) {
        label = prettify(*qualifier);
    } else {
        label = metric.rawValue;
    }

    // With no display name, "claude.limit:daily" has the label "Daily" and the title "Claude ·
    // Daily". An id of another family uses its label as the title too.
    const QString base = metric.base();
    QString title;
    if (base == MetricID::claudeWeeklyModelBase())
        title = Tr::tr("Claude weekly · %1").arg(label);
    else if (base == MetricID::claudeLimitBase())
        title = Tr::tr("Claude · %1").arg(label);
    else if (base == MetricID::codexLimitBase())
        title = Tr::tr("Codex · %1").arg(label);
    else
        title = label;

    return MetricDescriptor(metric, title, label, label, Unit::percent);
}

QString MetricDescriptor::prettify(QStringView qualifier)
{
    QStringList words;
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        // Skips empty pieces, so "a--b" becomes "A B" and a qualifier made only of separators
        // becomes an empty string.
        if (end > start) {
            const QStringView piece = qualifier.mid(start, end - start);
            // The first character may be a surrogate pair.
            const qsizetype firstLength =
                (piece.size() > 1 && piece.at(0).isHighSurrogate() && piece.at(1).isLowSurrogate()) ? 2 : 1;
            words.append(piece.left(firstLength).toString().toUpper() + piece.mid(firstLength));
        }
    };
    for (qsizetype i = 0; i < qualifier.size(); ++i) {
        const QChar c = qualifier.at(i);
        if (c == u'-' || c == u'_') {
            flush(i);
            start = i + 1;
        }
    }
    // No separator follows the last piece, so the loop has not added it yet.
    flush(qualifier.size());
    return words.join(u' ');
}

} // namespace UsageCore
