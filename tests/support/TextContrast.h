#pragma once
// Text contrast as a person sees it: every piece of text shown in a window,
// its colour as drawn against the background actually behind it in a
// picture of the window, measured by the WCAG contrast ratio. And the
// palettes a desktop may hand the program: light, dark and high contrast.
// Header only: the test support library links no widgets.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace TextContrast {

inline qreal luminance(const QColor &color)
{
    const auto channel = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

inline qreal ratio(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` drawn with its alpha over the opaque `bottom`.
inline QColor over(const QColor &top, const QColor &bottom)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// The colour most of `area` of `picture` shows: what the text stands on.
inline QColor backgroundIn(const QImage &picture, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

// The pixel of `area` of `picture` that stands out most from `background`:
// the darkest (or lightest) point of the text drawn there. Small text drawn
// smoothly seldom reaches its colour in full.
inline QColor inkIn(const QImage &picture, const QRect &area, const QColor &background)
{
    QColor ink = background;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (ratio(c, background) > ratio(ink, background))
                ink = c;
        }
    return ink;
}

inline bool isLarge(const QFont &font)
{
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    return points >= 18 || (points >= 14 && font.bold());
}

// The text colour a widget draws with, when it is one that shows text:
// `colorOf` answers for widgets it knows (custom-drawn ones), else labels,
// check boxes, radio buttons and push buttons by their palette.
using ColorOf = std::function<std::optional<QColor>(const QWidget *)>;

inline std::optional<QColor> drawnTextColor(const QWidget *widget, const ColorOf &colorOf)
{
    if (colorOf) {
        if (auto color = colorOf(widget))
            return color;
    }
    if (auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            return std::nullopt;
        return label->palette().color(label->foregroundRole());
    }
    if (qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget))
        return static_cast<const QAbstractButton *>(widget)->text().isEmpty()
                   ? std::nullopt
                   : std::optional(widget->palette().color(QPalette::WindowText));
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text().isEmpty() ? std::nullopt : std::optional(button->palette().color(QPalette::ButtonText));
    return std::nullopt;
}

// Every enabled, shown text widget of `window` whose text falls short of
// 4.5:1 (3:1 when large) against what is drawn behind it, as
// "name(Class) 3.1:1 #aaaaaa on #bbbbbb".
inline QStringList tooFaint(QWidget *window, const ColorOf &colorOf = {}, int *checked = nullptr)
{
    QStringList found;
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = picture.width() / qreal(std::max(1, window->width()));
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisibleTo(window) || !widget->isEnabled() || widget->visibleRegion().isEmpty())
            continue;
        const std::optional<QColor> ink = drawnTextColor(widget, colorOf);
        if (!ink)
            continue;
        // Inside a button's border, where its face is.
        QRect area(widget->mapTo(window, QPoint(0, 0)) * scale, widget->size() * scale);
        if (qobject_cast<const QPushButton *>(widget) && area.width() > 12 && area.height() > 12)
            area.adjust(3, 3, -3, -3);
        const QColor background = backgroundIn(picture, area);
        const QColor text = over(*ink, background);
        const qreal value = ratio(text, background);
        const qreal needed = isLarge(widget->font()) ? 3.0 : 4.5;
        if (checked)
            ++*checked;
        if (value + 0.005 < needed)
            found.append(QStringLiteral("%1(%2) %3:1 %4 on %5")
                             .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()))
                             .arg(value, 0, 'f', 2)
                             .arg(text.name(), background.name()));
    }
    return found;
}

// A palette as a desktop's colour scheme sets it: the roles it names, the
// others left as Qt's defaults.
inline QPalette scheme(const QColor &window, const QColor &text, const QColor &base, const QColor &button,
                       const QColor &highlight)
{
    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, base);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::ToolTipBase, base);
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    return palette;
}

inline QPalette light()
{
    return scheme(QColor(0xEF, 0xEF, 0xEF), Qt::black, Qt::white, QColor(0xEF, 0xEF, 0xEF), QColor(0x30, 0x8C, 0xC6));
}

// Like a common dark desktop scheme.
inline QPalette dark()
{
    return scheme(QColor(0x2A, 0x2E, 0x32), QColor(0xFC, 0xFC, 0xFC), QColor(0x1B, 0x1E, 0x20),
                  QColor(0x31, 0x36, 0x3B), QColor(0x3D, 0xAE, 0xE9));
}

inline QPalette highContrast()
{
    return scheme(Qt::black, Qt::white, Qt::black, Qt::black, QColor(0xFF, 0xFF, 0x00));
}

} // namespace TextContrast
