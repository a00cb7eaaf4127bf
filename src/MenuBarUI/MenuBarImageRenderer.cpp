/*
 * Lays out an item's content from left to right and records it as drawing operations instead of
 * painting it. A Canvas holds the state shared along the way: the palette, the settings, the
 * operations so far and the running x position, which the drawing helpers advance by the width
 * they used. image picks the path for the style: concentric draws groups of rings, the other
 * styles go through drawSegments. finish then turns the last x into the image width, so spacing
 * has to be added to x before it is called.
 */
#include "MenuBarUI/MenuBarImageRenderer.h"

#include "MenuBarUI/AppLogo.h"
#include "MenuBarUI/HexColor.h"
#include "MenuBarUI/MenuBarContentBuilder.h"
#include "MenuBarUI/MenuBarFonts.h"
#include "MenuBarUI/Palette.h"
#include "MenuBarUI/ProviderGlyph.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <memory>

namespace MenuBarUI::MenuBarRenderer {

namespace {

using Platform::SystemColor;
using UsageCore::UsageLevel;

constexpr qreal H = imageHeight;

QFont prefixFont() { return MenuBarFonts::system(10, QFont::DemiBold); }
QFont valueFont() { return MenuBarFonts::monospacedDigit(12, QFont::Medium); }
QFont resetFont() { return MenuBarFonts::monospacedDigit(9, QFont::Normal); }
QFont batteryFont() { return MenuBarFonts::monospacedDigit(8, QFont::DemiBold); }

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// An empty value stays empty, so that "no fraction" remains distinct from a fraction of 0.
std::optional<double> clamp01(std::optional<double> v)
{
    if (!v)
        return std::nullopt;
    return clamp01(*v);
}

// The two states do not add up: a segment both stale and missing is still drawn at half strength.
double dimOf(const MenuBarSegment &segment)
{
    return segment.isStale || segment.isMissing ? 0.5 : 1.0;
}

// The running layout of one image.
struct Canvas {
    Palette palette;
    MenuBarAppearance appearance;
    QList<DrawOp> ops;
    // The left edge of the next element. Whatever is drawn without advancing it gets overlapped by
    // what follows.
    qreal x = 0;

    DrawColor base() const { return palette.base(); }

    DrawColor track() const
    {
        // A monochrome image is recoloured as a whole when shown, so the track can differ from the
        // fill only by its opacity.
        if (palette.mode.kind == ColorMode::Kind::monochrome)
            return DrawColor(SystemColor::black()).withAlpha(0.25);
        return DrawColor(SystemColor::label()).withAlpha(0.2);
    }

    // Colours the value text. By usage level, only high and critical stand out; lower levels and a
    // missing level keep the normal label colour.
    DrawColor levelValueColor(std::optional<UsageLevel> level) const
    {
        switch (palette.mode.kind) {
        case ColorMode::Kind::monochrome:
            return SystemColor::black();
        case ColorMode::Kind::custom:
            // An unreadable custom colour falls back to the label colour, so the text stays
            // visible.
            if (const auto color = colorFromHex(palette.mode.hex))
                return DrawColor::fixed(*color);
            return SystemColor::label();
        case ColorMode::Kind::usageLevel:
            break;
        }
        if (level && level->value() == UsageLevel::high)
            return SystemColor::orange();
        if (level && level->value() == UsageLevel::critical)
            return SystemColor::red();
        return SystemColor::label();
    }

    DrawColor markerColor(std::optional<UsageCore::Pace::Status> pace) const
    {
        return palette.marker(pace, appearance.showsPaceColors);
    }

    // A text centred in the height at the running position.
    void text(const QString &text, const QFont &font, const DrawColor &color)
    {
        const QFontMetricsF metrics(font);
        ops.append(DrawOp::Text{text, font, color, QPointF(x, (H - metrics.height()) * 0.5)});
        // Rounded up so the next element does not touch the text: a width of 20.3 advances x by
        // 21.
        x += std::ceil(metrics.horizontalAdvance(text));
    }

    void place(const MenuBarImage &image)
    {
        const QSizeF size = image.size;
        // The operation holds its own shared copy, so callers may pass a temporary or a local
        // image.
        ops.append(DrawOp::Image{std::make_shared<const MenuBarImage>(image),
                                 QRectF(x, (H - size.height()) * 0.5, size.width(), size.height())});
        x += std::ceil(size.width());
    }

    void logo() { place(AppLogo::image(base(), AppLogo::size)); }

    void battery(const MenuBarSegment &segment, double dim)
    {
        // The label shares one line with the value above the battery, so this style must not draw
        // the label separately.
        const QString text = segment.label ? *segment.label + QLatin1Char(' ') + segment.valueText
                                           : segment.valueText;
        const QFont font = batteryFont();
        const QFontMetricsF metrics(font);
        const qreal textWidth = metrics.horizontalAdvance(text);
        // The wider of text and battery sets the width, and the narrower is centred in it. A 40
        // point text puts the battery 6 points in; a 20 point text starts 4 points in, over a
        // battery at x.
        const qreal w = std::max<qreal>(std::ceil(textWidth), 28);
        ops.append(DrawOp::Battery{QRectF(x + (w - 28) * 0.5, 9.5, 28, 8), clamp01(segment.fraction),
                                   DrawColor(palette.fill(segment.level)).withAlpha(dim),
                                   base().withAlpha(0.55), segment.timeMarker,
                                   markerColor(segment.pace)});
        ops.append(DrawOp::Text{text, font, base().withAlpha(0.9 * dim),
                                QPointF(x + (w - textWidth) * 0.5, -1.5)});
        x += w;
    }

    void rings(const QList<MenuBarSegment> &group)
    {
        const bool many = group.size() >= 3;
        const double width = many ? 2.0 : 2.4;
        const double step = many ? 2.9 : 3.6;
        // The first segment is the outermost ring, and each later one moves inwards by one step.
        // Two rings get radii 7.8 and 4.2; three get 8, 5.1 and 2.2, with thinner strokes so that
        // the innermost still fits. A fourth would come out negative, so groups must not exceed
        // three.
        for (qsizetype k = 0; k < group.size(); ++k) {
            const MenuBarSegment &segment = group[k];
            ops.append(DrawOp::Ring{QPointF(x + 9, 9), 9 - width * 0.5 - double(k) * step, width,
                                    clamp01(segment.fraction),
                                    DrawColor(palette.fill(segment.level)).withAlpha(dimOf(segment)),
                                    track(), segment.timeMarker, markerColor(segment.pace)});
        }
        x += 18;
    }

    void bar(const MenuBarSegment &segment, double dim)
    {
        // A missing fraction would be drawn as an empty bar; drawSegments checks for one first and
        // leaves the bar out.
        ops.append(DrawOp::Bar{QRectF(x, 5.5, 26, 7), clamp01(segment.fraction.value_or(0)),
                               DrawColor(palette.fill(segment.level)).withAlpha(dim), track(),
                               segment.timeMarker, markerColor(segment.pace)});
        x += 26;
    }
};

// Checks the provider as well as the flag, because callers dereference the provider right after a
// true result.
bool glyphFor(const MenuBarSegment &segment)
{
    return segment.showsProviderIcon && segment.provider.has_value();
}

void drawSegments(const QList<MenuBarSegment> &segments, MenuBarStyle style, Canvas &canvas)
{
    bool first = true;
    for (const MenuBarSegment &segment : segments) {
        // The gap goes before every segment but the first, so none is left over at the right edge.
        if (!first)
            canvas.x += style == MenuBarStyle::compact ? 5 : 7;
        first = false;
        const double dim = dimOf(segment);

        if (glyphFor(segment)) {
            canvas.place(ProviderGlyph::image(*segment.provider, canvas.base()));
            canvas.x += 3;
        }

        const auto labelElement = [&] {
            if (!segment.label)
                return;
            canvas.text(*segment.label, MenuBarFonts::system(10, QFont::DemiBold),
                        canvas.base().withAlpha(0.85 * dim));
            // The gap belongs to the label, so a segment without one starts directly with its
            // value or shape.
            canvas.x += 3;
        };
        const auto valueElement = [&](const DrawColor &color) {
            canvas.text(segment.valueText, valueFont(), color.withAlpha(dim));
        };

        switch (style) {
        case MenuBarStyle::percent:
        case MenuBarStyle::compact:
            labelElement();
            valueElement(canvas.levelValueColor(segment.level));
            break;
        case MenuBarStyle::bar:
            labelElement();
            // Without a fraction the bar and its gap are left out, and the value text stands
            // alone.
            if (segment.fraction) {
                canvas.bar(segment, dim);
                canvas.x += 3;
            }
            valueElement(canvas.base());
            break;
        case MenuBarStyle::iconBar:
            labelElement();
            // The bar replaces the text here; the value is written out only when there is no
            // fraction to draw.
            if (segment.fraction)
                canvas.bar(segment, dim);
            else
                valueElement(canvas.base());
            break;
        case MenuBarStyle::battery:
            canvas.battery(segment, dim);
            break;
        case MenuBarStyle::dots:
            labelElement();
            canvas.ops.append(DrawOp::Pie{QRectF(canvas.x, 4, 10, 10), clamp01(segment.fraction),
                                          DrawColor(canvas.palette.fill(segment.level)).withAlpha(dim),
                                          canvas.track()});
            canvas.x += 10;
            // The pace dot carries its meaning by colour alone, so it is left out in monochrome,
            // with pace colours off, or when the pace is unknown.
            if (canvas.palette.mode.kind != ColorMode::Kind::monochrome
                && canvas.appearance.showsPaceColors && segment.pace) {
                SystemColor color = SystemColor::green();
                if (*segment.pace == UsageCore::Pace::Status::onTrack)
                    color = SystemColor::blue();
                else if (*segment.pace == UsageCore::Pace::Status::over)
                    color = SystemColor::red();
                canvas.ops.append(DrawOp::Dot{QRectF(canvas.x + 2, 7, 4, 4), color});
                // Covers the 2 point gap and the 4 point dot.
                canvas.x += 6;
            }
            break;
        case MenuBarStyle::concentric:
            break; // drawn by rings, never here
        }

        // Shared by the styles drawn here. Concentric items do not pass through this function, so
        // they show no reset text.
        if (segment.resetText) {
            canvas.x += 3;
            canvas.text(*segment.resetText, resetFont(), canvas.base().withAlpha(0.7 * dim));
        }
    }
}

MenuBarImage finish(Canvas &canvas, bool isTemplate, const QString &description,
                    std::optional<Platform::Appearance> drawingAppearance)
{
    MenuBarImage image;
    // Rounded up and at least 1 point wide, so a canvas on which nothing was placed still gives a
    // valid size.
    image.size = QSizeF(std::max<qreal>(1, std::ceil(canvas.x)), H);
    // Moves the operations out, so the canvas must not be drawn on afterwards.
    image.ops = std::move(canvas.ops);
    image.isTemplate = isTemplate;
    image.accessibilityText = description;
    image.appearance = drawingAppearance;
    return image;
}

} // namespace

MenuBarImage image(const MenuBarContent &content, MenuBarStyle style,
                   const MenuBarAppearance &appearance,
                   std::optional<Platform::Appearance> drawingAppearance)
{
    Canvas canvas{Palette{appearance.colorMode}, appearance, {}, 0};

    // The prefix comes before everything else, including the logo of iconBar.
    if (content.prefix) {
        canvas.text(*content.prefix, prefixFont(), canvas.base());
        canvas.x += 3;
    }

    // Remembers that iconBar has placed its logo, so an empty item of that style does not get a
    // second one below.
    bool drewLogo = false;
    switch (style) {
    case MenuBarStyle::iconBar:
        canvas.logo();
        drewLogo = true;
        canvas.x += 4;
        drawSegments(content.segments, style, canvas);
        break;
    case MenuBarStyle::concentric: {
        bool firstGroup = true;
        for (const QList<MenuBarSegment> &group : ringGroups(content.segments)) {
            if (!firstGroup)
                canvas.x += 5;
            firstGroup = false;
            // The group's first segment decides on the glyph, which is drawn once to the left of
            // its rings.
            if (!group.isEmpty() && glyphFor(group.first())) {
                const MenuBarImage glyph = ProviderGlyph::image(*group.first().provider, canvas.base());
                canvas.place(glyph);
                canvas.x += 3;
            }
            canvas.rings(group);
        }
        break;
    }
    default:
        drawSegments(content.segments, style, canvas);
        break;
    }

    // An item with nothing to show draws the logo, once (iconBar has it).
    if (content.isEmpty() && !drewLogo)
        canvas.logo();

    // Template and monochrome go together: the palette's black is then recoloured by whoever shows
    // the image, while the other modes keep their own colours.
    return finish(canvas, appearance.colorMode.kind == ColorMode::Kind::monochrome,
                  accessibilityLabel(content), drawingAppearance);
}

MenuBarImage logoImage()
{
    // Just the colour mode affects this image, since the logo takes nothing but the base colour
    // from the canvas.
    MenuBarAppearance appearance;
    appearance.colorMode = ColorMode::monochrome();
    appearance.displayValue = MenuBarAppearance::DisplayValue::used;
    appearance.showsTimeMarker = true;
    appearance.showsPaceColors = true;
    appearance.showsProviderIcons = true;
    Canvas canvas{Palette{appearance.colorMode}, appearance, {}, 0};
    canvas.logo();
    return finish(canvas, true, QStringLiteral("Tallybird"), std::nullopt);
}

} // namespace MenuBarUI::MenuBarRenderer
