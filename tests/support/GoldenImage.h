#pragma once
// Pictures checked against golden copies below tests/fixtures. With
// TALLYBIRD_WRITE_GOLDENS naming a folder, the tests write their pictures
// there instead (to look at, or to copy over the fixtures).

#include "TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>

namespace GoldenImage {

// The folder new golden pictures go to; empty when tests compare.
inline QString writeDir()
{
    return QString::fromLocal8Bit(qgetenv("TALLYBIRD_WRITE_GOLDENS"));
}

// Saves `image` as `fileName` in writeDir().
inline bool write(const QImage &image, const QString &fileName)
{
    const QString dir = writeDir();
    return QDir().mkpath(dir) && image.save(dir + QLatin1Char('/') + fileName);
}

// Empty when `actual` is the golden picture `fixture`: the same size, and
// at most `allowed` pixels (by default 0.5 % of them) off by more than 24
// in a channel. Otherwise what differs.
inline QString mismatch(const QImage &actual, const QString &fixture, int allowed = -1)
{
    const QImage expected = QImage(TestEnvironment::fixture(fixture)).convertToFormat(QImage::Format_ARGB32);
    if (expected.isNull())
        return fixture + QStringLiteral(": no golden picture");
    if (actual.size() != expected.size())
        return fixture + QStringLiteral(": size %1x%2, expected %3x%4")
                             .arg(actual.width()).arg(actual.height()).arg(expected.width()).arg(expected.height());
    int bad = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QColor a = actual.pixelColor(x, y), e = expected.pixelColor(x, y);
            const int d = std::max({std::abs(a.red() - e.red()), std::abs(a.green() - e.green()),
                                    std::abs(a.blue() - e.blue()), std::abs(a.alpha() - e.alpha())});
            if (d > 24)
                ++bad;
        }
    }
    if (allowed < 0)
        allowed = actual.width() * actual.height() / 200;
    if (bad > allowed)
        return fixture + QStringLiteral(": %1 pixels differ (allowed %2)").arg(bad).arg(allowed);
    return {};
}

} // namespace GoldenImage
