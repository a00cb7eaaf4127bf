#pragma once
#include "Platform/Gui/SystemColor.h"
#include "UsageCore/ProviderID.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

class QPainter;

namespace MenuBarUI {

class MenuBarImage;

// A colour as a draw operation keeps it: a possibly dynamic system colour,
// resolved when drawn, optionally with its alpha set (never multiplied).
struct DrawColor {
    Platform::SystemColor color;
    std::optional<qreal> alpha;

    DrawColor() = default;
    DrawColor(Platform::SystemColor c) : color(c) {} // NOLINT: a colour is a draw colour
    static DrawColor fixed(const QColor &c) { return DrawColor(Platform::SystemColor::fixed(c)); }
    // The same colour with its alpha component set to `a`.
    DrawColor withAlpha(qreal a) const
    {
        DrawColor out = *this;
        out.alpha = a;
        return out;
    }
    QColor resolved(Platform::Appearance appearance) const;

    friend bool operator==(const DrawColor &, const DrawColor &) = default;
};

// One operation of a menu-bar image's display list. Every geometry is in
// points with y growing upwards from the image's bottom edge; only draw()
// turns it into Qt's y-down coordinates.
struct DrawOp {
    struct Text {
        QString text;
        QFont font;
        DrawColor color;
        QPointF origin; // bottom-left of the text box
        friend bool operator==(const Text &, const Text &) = default;
    };
    struct Bar {
        QRectF rect;
        double fraction = 0;
        DrawColor fill;
        DrawColor track;
        std::optional<double> marker;
        DrawColor markerColor;
        friend bool operator==(const Bar &, const Bar &) = default;
    };
    struct Battery {
        QRectF rect;
        std::optional<double> fraction;
        DrawColor fill;
        DrawColor outline;
        std::optional<double> marker;
        DrawColor markerColor;
        friend bool operator==(const Battery &, const Battery &) = default;
    };
    struct Ring {
        QPointF center;
        double radius = 0;
        double width = 0;
        std::optional<double> fraction;
        DrawColor fill;
        DrawColor track;
        std::optional<double> marker;
        DrawColor markerColor;
        friend bool operator==(const Ring &, const Ring &) = default;
    };
    struct Pie {
        QRectF rect;
        std::optional<double> fraction;
        DrawColor fill;
        DrawColor track;
        friend bool operator==(const Pie &, const Pie &) = default;
    };
    struct Dot {
        QRectF rect;
        DrawColor color;
        friend bool operator==(const Dot &, const Dot &) = default;
    };
    struct Image {
        std::shared_ptr<const MenuBarImage> image;
        QRectF rect;
        friend bool operator==(const Image &a, const Image &b);
    };
    // The application logo drawn over a rectangle (the logo image's handler).
    struct Logo {
        QRectF rect;
        DrawColor color;
        friend bool operator==(const Logo &, const Logo &) = default;
    };
    // A provider's mark drawn over a rectangle (the glyph image's handler).
    struct Glyph {
        UsageCore::ProviderID provider;
        QRectF rect;
        DrawColor color;
        friend bool operator==(const Glyph &, const Glyph &) = default;
    };

    using Payload = std::variant<Text, Bar, Battery, Ring, Pie, Dot, Image, Logo, Glyph>;
    Payload payload;

    template <typename T> DrawOp(T value) : payload(std::move(value)) {} // NOLINT
    template <typename T> const T *as() const { return std::get_if<T>(&payload); }

    // Draws into a painter whose coordinates are y-down points of an image
    // `height` points high, resolving colours under `appearance`.
    void draw(QPainter &painter, qreal height, Platform::Appearance appearance) const;

    friend bool operator==(const DrawOp &, const DrawOp &) = default;
};

// The conversion from the y-up design coordinates to Qt's y-down ones.
namespace YUp {
inline QPointF point(QPointF p, qreal height) { return {p.x(), height - p.y()}; }
inline QRectF rect(const QRectF &r, qreal height)
{
    return {r.x(), height - r.y() - r.height(), r.width(), r.height()};
}
} // namespace YUp

} // namespace MenuBarUI
