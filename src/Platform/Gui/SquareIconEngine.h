#pragma once

#include <QIconEngine>
#include <QList>
#include <QPixmap>

namespace Platform {

// An icon made of square pictures drawn for given sizes, handed out as they
// are (the nearest larger one scaled down for any other size). Unlike an
// icon of added pixmaps it puts nothing in the global pixmap cache, where
// every picture of a tray icon redrawn once a minute would otherwise stay
// until the cache is full.
class SquareIconEngine final : public QIconEngine {
public:
    explicit SquareIconEngine(QList<QPixmap> pictures);

    QIcon icon() const;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    // The smallest picture at least `pixels` wide, else the largest.
    const QPixmap *nearest(int pixels) const;

    QList<QPixmap> m_pictures;
};

} // namespace Platform
