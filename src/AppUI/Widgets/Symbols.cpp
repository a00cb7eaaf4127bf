#include "AppUI/Widgets/Symbols.h"

#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace AppUI::Symbols {

namespace {

Q_LOGGING_CATEGORY(lcSymbols, "tallybird.symbols")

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
    QImageReader reader(path(name));
    reader.setScaledSize(QSize(pixels, pixels));
    QImage shape = reader.read();
    if (shape.isNull()) {
        qCWarning(lcSymbols, "No image for the symbol \"%s\"", qPrintable(name));
        return {};
    }
    shape = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shape.rect(), color);
    painter.end();
    shape.setDevicePixelRatio(devicePixelRatio);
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
