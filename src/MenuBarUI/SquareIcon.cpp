/*
 * Reduces an item to one figure, glyph or sign and paints it on a coloured disc. describe puts the
 * item's refs through the lookups and settles what to show in a SquareIconContent; render paints
 * that value at a given pixel size and asks no lookup, so the same content can be painted again
 * for another size or panel. Inside render the disc colour comes first, the ink is chosen to
 * contrast with it, and the attention mark goes on last. Lengths are fractions of the side, with a
 * minimum for the rim, its inset and the mark's gap.
 */
#include "MenuBarUI/SquareIcon.h"

#include "MenuBarUI/AppLogo.h"
#include "MenuBarUI/HexColor.h"
#include "MenuBarUI/MenuBarFonts.h"
#include "MenuBarUI/Palette.h"
#include "MenuBarUI/ProviderGlyph.h"
#include "UsageCore/MoneyAmount.h"
#include "UsageCore/UsageFormat.h"
#include "UsageCore/UsageWindow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace MenuBarUI::SquareIcon {

namespace {

using Platform::Appearance;
using Platform::SystemColor;

// The number the wide image shows for a window, kept to the three digits
// the disc holds.
int discNumber(double value)
{
    // The cap is applied in 64 bits, before the narrowing to int: 1250 gives 999.
    return int(std::min<qint64>(UsageCore::UsageFormat::wholePercent(value), 999));
}

double relativeLuminance(const QColor &color)
{
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

// Black or white, whichever stands out more against `background`.
QColor contrasting(const QColor &background)
{
    // Both values are contrast ratios, the lighter luminance over the darker with 0.05 added to
    // each. The light-panel grey (90, 90, 90) has a luminance near 0.10, about 6.9 against white
    // and 3.0 against black, so white is chosen; a tie goes to black.
    const double l = relativeLuminance(background);
    const double onWhite = 1.05 / (l + 0.05);
    const double onBlack = (l + 0.05) / 0.05;
    return onBlack >= onWhite ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

QColor panelForeground(Appearance panel)
{
    return panel == Appearance::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

// A neutral grey that shows on light and dark panels alike.
QColor neutral(Appearance panel)
{
    return panel == Appearance::dark ? QColor(200, 200, 200) : QColor(90, 90, 90);
}

// Monochrome is settled before the kind is looked at, so it covers every kind. A custom colour
// applies to numbers alone, and one that cannot be parsed gives the neutral grey.
QColor discColour(const SquareIconContent &content, const ColorMode &mode, Appearance panel)
{
    if (mode.kind == ColorMode::Kind::monochrome)
        return panelForeground(panel);
    switch (content.kind) {
    case SquareIconContent::Kind::number:
        if (mode.kind == ColorMode::Kind::custom) {
            if (const auto color = colorFromHex(mode.hex))
                return *color;
            return neutral(panel);
        }
        return Palette{mode}.fill(content.level).resolved(panel);
    case SquareIconContent::Kind::signIn:
        return SystemColor::resolve(SystemColor::Name::orange, panel);
    case SquareIconContent::Kind::noData:
    case SquareIconContent::Kind::provider:
    case SquareIconContent::Kind::logo:
        break;
    }
    return neutral(panel);
}

// The text drawn as one path, scaled so that its ink is `height` high and
// at most `maxWidth` wide (narrowed, never shortened), centred on `centre`.
void drawFitted(QPainter &painter, const QString &text, const QPointF &centre, qreal height,
                qreal maxWidth, const QColor &color)
{
    QFont font = MenuBarFonts::system(100, QFont::Bold);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    // A text without ink would divide by zero below.
    if (ink.isEmpty())
        return;
    const qreal scale = height / ink.height();
    // Ink 150 by 75, asked for 12 high and at most 18 wide, has scale 0.16 and would come out 24
    // wide; sx drops to 0.12 and the height stays 12.
    const qreal sx = std::min(scale, maxWidth / ink.width());
    QTransform transform;
    // Points pass through these in reverse: the ink's centre goes to the origin, the ink is scaled
    // there, then moved to centre.
    transform.translate(centre.x(), centre.y());
    transform.scale(sx, scale);
    transform.translate(-ink.center().x(), -ink.center().y());
    painter.fillPath(transform.map(path), color);
}

// An orange dot in the top-right corner, cut out of what lies under it so
// that it stands apart from a disc of any colour.
void drawAttentionMark(QPainter &painter, qreal s, Appearance panel)
{
    const qreal diameter = s * 0.4;
    const QRectF mark(s - diameter, 0, diameter, diameter);
    const qreal gap = std::max<qreal>(1.0, s * 0.06);
    painter.save();
    painter.setPen(Qt::NoPen);
    // Clear makes the pixels under the larger circle transparent whatever the brush colour;
    // SourceOver has to be back before the dot is painted, or the dot would be erased too.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    painter.drawEllipse(mark.adjusted(-gap, -gap, gap, gap));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor orange = SystemColor::resolve(SystemColor::Name::orange, panel);
    painter.setBrush(orange);
    painter.drawEllipse(mark);
    if (s >= 32)
        drawFitted(painter, QStringLiteral("!"), mark.center(), diameter * 0.66, diameter * 0.5, contrasting(orange));
    painter.restore();
}

} // namespace

SquareIconContent describe(const MenuBarItem &item, const MenuBarAppearance &appearance,
                           const ReadingLookup &reading, const SignInLookup &needsSignIn)
{
    SquareIconContent out;
    bool anySignIn = false;
    QList<UsageCore::MetricRef> reporting;
    for (const UsageCore::MetricRef &ref : item.refs) {
        // An account to be signed in again is left out even if a last reading exists for it.
        // Without a lookup every ref reports.
        if (needsSignIn && needsSignIn(ref.account))
            anySignIn = true;
        else
            reporting.append(ref);
    }

    std::optional<double> worst;
    bool worstStale = false;
    std::optional<UsageCore::ProviderID> moneyProvider;
    bool moneyStale = false;
    for (const UsageCore::MetricRef &ref : std::as_const(reporting)) {
        const std::optional<UsageCore::MetricReading> current = reading ? reading(ref) : std::nullopt;
        if (!current)
            continue;
        if (const UsageCore::UsageWindow *window = current->value.windowIf()) {
            // A value that is not finite counts as 100, since a NaN would make the comparison
            // below meaningless.
            const double used = std::isfinite(window->usedPercent) ? window->usedPercent : 100.0;
            // Only a greater value replaces the held one, so of equal windows the first decides
            // the stale flag.
            if (!worst || used > *worst) {
                worst = used;
                worstStale = current->isStale;
            }
        } else if (current->value.moneyIf() && !moneyProvider) {
            moneyProvider = ref.metric.provider();
            moneyStale = current->isStale;
        }
    }

    if (worst) {
        // With 130 used, the number is 130 in used mode and 0 in remaining mode. The level follows
        // the used share in both modes: at 30 used, remaining shows 70 with the level for 30.
        const double clamped = std::clamp(*worst, 0.0, 100.0);
        const bool remaining = appearance.displayValue == MenuBarAppearance::DisplayValue::remaining;
        out.kind = SquareIconContent::Kind::number;
        out.number = remaining ? discNumber(100 - clamped) : discNumber(*worst);
        out.level = UsageCore::UsageLevel::forUsedPercent(clamped);
        out.isStale = worstStale;
    } else if (moneyProvider) {
        out.kind = SquareIconContent::Kind::provider;
        out.provider = moneyProvider;
        out.isStale = moneyStale;
    }
    if (anySignIn) {
        // This also covers reporting accounts that have no reading yet, so then the sign-in need
        // takes the whole disc.
        if (out.kind == SquareIconContent::Kind::noData)
            out.kind = SquareIconContent::Kind::signIn;
        else
            out.needsAttention = true;
    }
    return out;
}

QImage render(const SquareIconContent &content, const ColorMode &mode, int pixels, Appearance panel)
{
    const int size = std::max(1, pixels);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal s = size;
    const QPointF centre(s / 2, s / 2);
    QColor disc = discColour(content, mode, panel);
    const QColor ink = contrasting(disc);
    if (content.isStale)
        disc.setAlphaF(0.6);

    // A hairline in the panel's foreground keeps a pale disc apart from a
    // pale panel (and a dark one from a dark panel).
    const qreal inset = std::max<qreal>(0.5, s * 0.02);
    // At 22 pixels the inset is 0.5 and the rim 1 wide, so the rim's outer half just reaches the
    // image edge.
    const QRectF discRect(inset, inset, s - 2 * inset, s - 2 * inset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(discRect);
    QColor rim = panelForeground(panel);
    rim.setAlphaF(0.35);
    painter.setPen(QPen(rim, std::max<qreal>(1.0, s / 24)));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(discRect);
    painter.setPen(Qt::NoPen);

    switch (content.kind) {
    case SquareIconContent::Kind::number: {
        const QString digits = QString::number(content.number);
        // Two digits fill the disc's inner square; a third is narrowed.
        // Beside the attention mark the figure moves down a little.
        if (content.needsAttention)
            drawFitted(painter, digits, centre + QPointF(-s * 0.05, s * 0.06), s * 0.5,
                       s * (digits.size() > 2 ? 0.76 : 0.64), ink);
        else
            drawFitted(painter, digits, centre, s * 0.56, s * (digits.size() > 2 ? 0.84 : 0.72), ink);
        break;
    }
    case SquareIconContent::Kind::signIn:
        drawFitted(painter, QStringLiteral("!"), centre, s * 0.62, s * 0.5, ink);
        break;
    case SquareIconContent::Kind::noData: {
        const QRectF dash(s * 0.25, s / 2 - s * 0.07, s * 0.5, s * 0.14);
        painter.setBrush(ink);
        painter.drawRoundedRect(dash, s * 0.03, s * 0.03);
        break;
    }
    case SquareIconContent::Kind::provider: {
        // The glyph draws in y-up points on an image `height` high.
        const qreal box = s * 0.64;
        // The box is centred vertically, so its y is the same counted from the top or the bottom.
        ProviderGlyph::draw(painter, content.provider.value_or(UsageCore::ProviderID::claude),
                            QRectF(centre.x() - box / 2, centre.y() - box / 2, box, box), s, ink);
        break;
    }
    case SquareIconContent::Kind::logo: {
        const qreal box = s * 0.7;
        AppLogo::draw(painter, QRectF(centre.x() - box / 2, centre.y() - box / 2, box, box), s, ink);
        break;
    }
    }
    // Comes after the figure, because the cut-out clears whatever has been painted beneath it.
    if (content.needsAttention && content.kind != SquareIconContent::Kind::signIn)
        drawAttentionMark(painter, s, panel);
    painter.end();
    return image;
}

} // namespace MenuBarUI::SquareIcon
