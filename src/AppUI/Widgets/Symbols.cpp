#include "AppUI/Widgets/Symbols.h"

#include "AppUI/Widgets/SymbolMask.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace AppUI::Symbols {

namespace {

Q_LOGGING_CATEGORY(lcSymbols, "tallybird.symbols")

// Symbols drawn so far, by name, size in pixels, colour and ratio: views
// repaint the same few symbols over and over, and reading and rasterising
// an SVG costs far more than handing out a shared image.
struct DrawnKey {
    QString name;
    int pixels = 0;
    QRgb color = 0;
    qreal ratio = 1;
    bool operator==(const DrawnKey &) const = default;
};

size_t qHash(const DrawnKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.pixels, key.color, key.ratio);
}

// Far more than the windows ever show at once; a further one starts afresh.
constexpr qsizetype drawnCapacity = 512;

QMutex drawnLock;
QHash<DrawnKey, QImage> &drawn()
{
    static QHash<DrawnKey, QImage> images;
    return images;
}

// The symbol's mask drawn at build time, when it was drawn at that size.
QImage drawnAtBuild(const QString &name, int pixels)
{
    QFile mask(QStringLiteral(":/AppUI/symbol-masks/%1/%2").arg(pixels).arg(name));
    if (!mask.open(QIODevice::ReadOnly))
        return {};
    return SymbolMask::decode(mask.readAll(), pixels);
}

QImage draw(const QString &name, int pixels, const QColor &color, qreal devicePixelRatio)
{
    // Only the shape's coverage counts below, and the mask holds exactly
    // the coverage the SVG file gives at that size.
    QImage shape = drawnAtBuild(name, pixels);
    if (shape.isNull())
        shape = SymbolMask::drawSvg(path(name), pixels);
    if (shape.isNull())
        return {};
    QPainter painter(&shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shape.rect(), color);
    painter.end();
    shape.setDevicePixelRatio(devicePixelRatio);
    return shape;
}

} // namespace

QString path(const QString &name)
{
    return QStringLiteral(":/AppUI/symbols/") + name + QStringLiteral(".svg");
}

bool exists(const QString &name)
{
    return !name.isEmpty() && QFile::exists(path(name));
}

QImage image(const QString &name, int points, const QColor &color, qreal devicePixelRatio)
{
    if (name.isEmpty())
        return {};
    const int pixels = int(std::ceil(points * devicePixelRatio));
    const DrawnKey key{name, pixels, color.rgba(), devicePixelRatio};
    {
        const QMutexLocker lock(&drawnLock);
        if (const auto it = drawn().constFind(key); it != drawn().constEnd())
            return *it;
    }
    const QImage shape = draw(name, pixels, color, devicePixelRatio);
    if (shape.isNull()) {
        qCWarning(lcSymbols, "No image for the symbol \"%s\"", qPrintable(name));
        return {};
    }
    const QMutexLocker lock(&drawnLock);
    if (drawn().size() >= drawnCapacity)
        drawn().clear();
    drawn().insert(key, shape);
    return shape;
}

QIcon icon(const QString &name, int points, const QWidget &widget)
{
    // Drawn at twice the size, so HiDPI screens get sharp edges too.
    const qreal ratio = std::max<qreal>(2.0, widget.devicePixelRatioF());
    const QPalette &palette = widget.palette();
    QIcon result;
    const QImage normal = image(name, points, palette.color(QPalette::Active, QPalette::Text), ratio);
    if (normal.isNull())
        return result;
    result.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    result.addPixmap(
        QPixmap::fromImage(image(name, points, palette.color(QPalette::Disabled, QPalette::Text), ratio)),
        QIcon::Disabled);
    result.addPixmap(
        QPixmap::fromImage(image(name, points, palette.color(QPalette::Active, QPalette::HighlightedText), ratio)),
        QIcon::Selected);
    return result;
}

} // namespace AppUI::Symbols
