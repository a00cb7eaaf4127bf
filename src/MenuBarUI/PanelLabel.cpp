#include "MenuBarUI/PanelLabel.h"

#include <QStringList>

namespace MenuBarUI::PanelLabel {

QString text(const MenuBarContent &content)
{
    QStringList segments;
    for (const MenuBarSegment &segment : content.segments) {
        QStringList parts;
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

} // namespace MenuBarUI::PanelLabel
