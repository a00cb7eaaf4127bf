/*
 * Draws one operation at a time into an image and checks the colours of chosen pixels against
 * hand-worked geometry. renderOne turns a drawing operation into a QImage at four pixels per
 * point, and at, isColor and extentOf read that image back in the y-up point coordinates the
 * operations use. Fill, track and marker get three distinct colours, so a probe tells which part
 * covered a spot. The last tests render a logo and a dynamic colour through the same helpers.
 */
#include "MenuBarUI/AppLogo.h"
#include "MenuBarUI/DrawOp.h"
#include "MenuBarUI/MenuBarImage.h"

#include <QGuiApplication>
#include <QTest>
#include <cmath>

using namespace MenuBarUI;
using Platform::Appearance;

namespace {
// Used as the fill colour throughout, with blue for tracks and outlines and green for markers.
// They are fixed colours, so light or dark appearance does not change a probe.
const DrawColor red = DrawColor::fixed(QColor(255, 0, 0));
const DrawColor blue = DrawColor::fixed(QColor(0, 0, 255));
const DrawColor green = DrawColor::fixed(QColor(0, 255, 0));
// Four pixels per point makes a quarter of a point the smallest visible step, which is why the
// width checks allow 0.25.
constexpr qreal ratio = 4;

// The default canvas of 40 by 18 points becomes 160 by 72 pixels. It leaves room to the right of a
// 26-point bar for a marker at its far end.
QImage renderOne(const DrawOp &op, QSizeF size = {40, 18})
{
    MenuBarImage image;
    image.size = size;
    image.ops = {op};
    return image.render(ratio);
}

// The pixel whose centre lies nearest to the y-up point (x, y).
QColor at(const QImage &image, double x, double y)
{
    // Image rows count downwards while points count upwards, so y is taken from the height: in an
    // 18-point image y = 9 gives row (18 - 9) * 4 = 36.
    const double h = image.height() / ratio;
    const int px = int(std::floor(x * ratio));
    const int py = int(std::floor((h - y) * ratio));
    // A point outside the image reads as transparent, so isColor fails there instead of pixelColor
    // being asked for an invalid position.
    if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
        return QColor(0, 0, 0, 0);
    return image.pixelColor(px, py);
}

// The alpha limit rejects faint and empty pixels, whose colour channels say little. The margin of
// 40 per channel absorbs smoothed edges yet keeps red, green and blue apart.
bool isColor(const QColor &c, const QColor &want)
{
    return c.alpha() > 200 && std::abs(c.red() - want.red()) < 40
        && std::abs(c.green() - want.green()) < 40 && std::abs(c.blue() - want.blue()) < 40;
}

// Horizontal extent (in points) of the pixels of one colour on the row at y.
std::pair<double, double> extentOf(const QImage &image, double y, const QColor &want)
{
    const double h = image.height() / ratio;
    // There is no range check here, unlike in at: y must be above 0 and at most the image height,
    // because y = 0 would give the row just past the last one.
    const int py = int(std::floor((h - y) * ratio));
    int first = -1, last = -1;
    for (int px = 0; px < image.width(); ++px) {
        if (isColor(image.pixelColor(px, py), want)) {
            if (first < 0)
                first = px;
            last = px;
        }
    }
    // With no match both ends are -1, which the tests use to show that a colour is absent from the
    // row.
    if (first < 0)
        return {-1, -1};
    // One is added to the last pixel so that the result is its right edge: pixels 0 to 27 give 0
    // to 7 points. Gaps between the two ends go unnoticed.
    return {first / ratio, (last + 1) / ratio};
}
} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data", so such a pair must be renamed together.
class TestDrawOp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colourAlphaIsSetNotMultiplied()
    {
        // Multiplying would give about 0.25 here (128/255 times 0.5), so a result of 0.5 shows
        // that the old alpha is replaced.
        DrawColor c = DrawColor::fixed(QColor(10, 20, 30, 128)).withAlpha(0.5);
        QVERIFY(std::abs(c.resolved(Appearance::light).alphaF() - 0.5f) < 0.001f);
        DrawColor label = DrawColor(Platform::SystemColor::label()).withAlpha(0.2);
        QVERIFY(std::abs(label.resolved(Appearance::dark).alphaF() - 0.2f) < 0.001f);
        QCOMPARE(label.resolved(Appearance::dark).red(), 255);
        QCOMPARE(label.resolved(Appearance::light).red(), 0);
    }

    void renderSizeFollowsRatio_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("41 at 2x") << 41.0 << 2.0 << QSize(82, 36);
        QTest::newRow("16 at 2x") << 16.0 << 2.0 << QSize(32, 36);
        // Fractional pixel sizes end on a whole pixel: 33.2 * 1.5 = 49.8 becomes 50, and 18 * 1.5
        // = 27.
        QTest::newRow("33.2 at 1.5x") << 33.2 << 1.5 << QSize(50, 27);
    }
    void renderSizeFollowsRatio()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, dpr);
        QFETCH(QSize, pixels);
        MenuBarImage image;
        image.size = QSizeF(width, 18);
        const QImage out = image.render(dpr);
        QCOMPARE(out.size(), pixels);
        QCOMPARE(out.devicePixelRatio(), dpr);
        QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
    }

    void barWithoutFractionDrawsOnlyTheTrack()
    {
        const QImage img = renderOne(DrawOp::Bar{{2, 5.5, 26, 7}, 0, red, blue, {}, green});
        QVERIFY(isColor(at(img, 15, 9), QColor(0, 0, 255)));
        QCOMPARE(extentOf(img, 9, QColor(255, 0, 0)).first, -1.0);
    }

    // One percent of 26 points is 0.26, so the fill is expected to be raised to the bar's height
    // of 7. A fraction of exactly 0 stays without any fill, as the test above expects.
    void barFillIsAtLeastItsHeight()
    {
        const QImage img = renderOne(DrawOp::Bar{{0, 5.5, 26, 7}, 0.01, red, blue, {}, green});
        const auto [from, to] = extentOf(img, 9, QColor(255, 0, 0));
        QCOMPARE(from, 0.0);
        QVERIFY2(std::abs(to - 7.0) <= 0.25, qPrintable(QString::number(to)));
        QVERIFY(isColor(at(img, 20, 9), QColor(0, 0, 255)));
    }

    // Expected centres are the clamped and rounded position plus half a point. A marker of 1.4 is
    // held at 26 and gives 26.5; 10.5 rounds up to 11 and gives 11.5, while 10.49 rounds down to
    // 10 and gives 10.5.
    void barMarkerPosition_data()
    {
        QTest::addColumn<double>("marker");
        QTest::addColumn<double>("expectedX");
        QTest::newRow("beyond the right end") << 1.4 << 26.5;
        QTest::newRow("before the left end") << -0.3 << 0.5;
        QTest::newRow("half rounds away from zero") << 10.5 / 26 << 11.5;
        QTest::newRow("just below a half") << 10.49 / 26 << 10.5;
    }
    void barMarkerPosition()
    {
        QFETCH(double, marker);
        QFETCH(double, expectedX);
        const QImage img = renderOne(DrawOp::Bar{{0, 5.5, 26, 7}, 0, red, blue, marker, green});
        const auto [from, to] = extentOf(img, 9, QColor(0, 255, 0));
        QVERIFY2(std::abs((from + to) / 2 - expectedX) < 0.2,
                 qPrintable(QStringLiteral("%1..%2").arg(from).arg(to)));
        // The tick reaches 2 points beyond the bar above and below.
        QVERIFY(isColor(at(img, expectedX, 4.0), QColor(0, 255, 0)));
        // The bar spans y 5.5 to 12.5, so the tick runs from 3.5 to 14.5. The probes at 4 and 14
        // lie inside it and the one at 2.7 lies below.
        QVERIFY(isColor(at(img, expectedX, 14.0), QColor(0, 255, 0)));
        QVERIFY(!isColor(at(img, expectedX, 2.7), QColor(0, 255, 0)));
    }

    void batteryWithoutFractionDrawsOutlineAndNub()
    {
        // The body covers x 4 to 32 and y 9.5 to 17.5, so y = 13.5 is its middle row and x = 32.9
        // is already beyond its right side.
        const QImage img = renderOne(DrawOp::Battery{{4, 9.5, 28, 8}, {}, red, blue, {}, green});
        QCOMPARE(extentOf(img, 13.5, QColor(255, 0, 0)).first, -1.0);
        QVERIFY(isColor(at(img, 4.6, 13.5), QColor(0, 0, 255)));   // left edge of the body
        QVERIFY(isColor(at(img, 32.9, 13.5), QColor(0, 0, 255)));  // the nub past the body
        QVERIFY(!isColor(at(img, 32.9, 10.2), QColor(0, 0, 255))); // nub is 3 high only
    }

    // A thousandth of the 28-point body is under 0.03 points. The fill must still show one point,
    // from x = 6, two points inside the body's left edge, to x = 7.
    void batteryFillIsAtLeastOnePoint()
    {
        const QImage img = renderOne(DrawOp::Battery{{4, 9.5, 28, 8}, 0.001, red, blue, {}, green});
        const auto [from, to] = extentOf(img, 13.5, QColor(255, 0, 0));
        QCOMPARE(from, 6.0);
        QVERIFY2(std::abs(to - 7.0) <= 0.25, qPrintable(QString::number(to)));
    }

    void ringWithoutFractionDrawsOnlyTheTrack()
    {
        // Probes sit at distance 7.8 from the centre (9, 9), the middle of the stroke: 16.8 is the
        // top or right and 1.2 the bottom or left.
        const QImage img = renderOne(DrawOp::Ring{{9, 9}, 7.8, 2.4, {}, red, blue, {}, green});
        QVERIFY(isColor(at(img, 9, 16.8), QColor(0, 0, 255)));
        QVERIFY(isColor(at(img, 1.2, 9), QColor(0, 0, 255)));
        QCOMPARE(extentOf(img, 16.8, QColor(255, 0, 0)).first, -1.0);
    }

    void fullRingCoversTheCircle()
    {
        const QImage img = renderOne(DrawOp::Ring{{9, 9}, 7.8, 2.4, 1.0, red, blue, {}, green});
        // Top, right, bottom and left of the circle are all filled.
        QVERIFY(isColor(at(img, 9, 16.8), QColor(255, 0, 0)));
        QVERIFY(isColor(at(img, 16.8, 9), QColor(255, 0, 0)));
        QVERIFY(isColor(at(img, 9, 1.2), QColor(255, 0, 0)));
        QVERIFY(isColor(at(img, 1.2, 9), QColor(255, 0, 0)));
    }

    void quarterRingRunsClockwiseFromTheTop()
    {
        const QImage img = renderOne(DrawOp::Ring{{9, 9}, 7.8, 2.4, 0.25, red, blue, {}, green});
        // This point is halfway between top and right, about (14.5, 14.5). Its mirror image on the
        // left must keep the track colour, which fails if the arc runs anticlockwise.
        QVERIFY(isColor(at(img, 9 + 7.8 * std::cos(M_PI / 4), 9 + 7.8 * std::sin(M_PI / 4)),
                        QColor(255, 0, 0)));
        QVERIFY(isColor(at(img, 9 - 7.8 * std::cos(M_PI / 4), 9 + 7.8 * std::sin(M_PI / 4)),
                        QColor(0, 0, 255)));
        QVERIFY(isColor(at(img, 1.2, 9), QColor(0, 0, 255)));
    }

    void ringMarker_data()
    {
        QTest::addColumn<double>("marker");
        QTest::addColumn<QPointF>("where");
        QTest::newRow("zero at the top") << 0.0 << QPointF(9, 16.8);
        // Negative markers are held at zero. Wrapping -0.5 round the circle would put the marker
        // at the bottom instead.
        QTest::newRow("negative at the top") << -0.5 << QPointF(9, 16.8);
        QTest::newRow("quarter at the right") << 0.25 << QPointF(16.8, 9);
        QTest::newRow("half at the bottom") << 0.5 << QPointF(9, 1.2);
    }
    void ringMarker()
    {
        QFETCH(double, marker);
        QFETCH(QPointF, where);
        const QImage img = renderOne(DrawOp::Ring{{9, 9}, 7.8, 2.4, {}, red, blue, marker, green});
        QVERIFY(isColor(at(img, where.x(), where.y()), QColor(0, 255, 0)));
    }

    void pieNearlyFullFillsTheDisc()
    {
        const QImage img = renderOne(DrawOp::Pie{{0, 4, 10, 10}, 0.99995, red, blue});
        // A sliver left open by the missing 0.00005 would sit just left of the top, so this probe
        // is taken there.
        QVERIFY(isColor(at(img, 4.6, 12.5), QColor(255, 0, 0)));
        QVERIFY(isColor(at(img, 1, 9), QColor(255, 0, 0)));
        QVERIFY(isColor(at(img, 9, 9), QColor(255, 0, 0)));
    }

    void pieQuarterIsTheTopRightSlice()
    {
        const QImage img = renderOne(DrawOp::Pie{{0, 4, 10, 10}, 0.25, red, blue});
        // The disc's centre is (5, 9), so the three probes fall in the top right, top left and
        // bottom right quarters.
        QVERIFY(isColor(at(img, 7, 11), QColor(255, 0, 0)));
        QVERIFY(isColor(at(img, 3, 11), QColor(0, 0, 255)));
        QVERIFY(isColor(at(img, 7, 7), QColor(0, 0, 255)));
    }

    void textOriginIsTheBoxBottomLeft()
    {
        // A full block glyph gives a solid area to measure, and its left edge may differ from x =
        // 3 by the font's own side spacing.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        const QImage img = renderOne(DrawOp::Text{QStringLiteral("█"), font, red, {3, 0}});
        // The glyph is drawn above y = 0, starting at x = 3.
        const auto [from, to] = extentOf(img, 6, QColor(255, 0, 0));
        QVERIFY2(std::abs(from - 3) < 0.6, qPrintable(QString::number(from)));
        QVERIFY(to > from);
        QVERIFY(!isColor(at(img, 5, 17), QColor(255, 0, 0)));
    }

    void logoGeometry_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("hub");
        QTest::addColumn<double>("scale");
        QTest::newRow("16") << QSizeF(16, 16) << QPointF(8, 7.4) << 1.0;
        QTest::newRow("32") << QSizeF(32, 32) << QPointF(16, 14.8) << 2.0;
        // The shorter side sets the scale, 20 / 16 = 1.25, and the drawing is centred across the
        // width: the hub is at x = 20 and y = 7.4 * 1.25 = 9.25.
        QTest::newRow("40x20") << QSizeF(40, 20) << QPointF(20, 9.25) << 1.25;
    }
    void logoGeometry()
    {
        QFETCH(QSizeF, size);
        QFETCH(QPointF, hub);
        QFETCH(double, scale);
        const MenuBarImage logo = AppLogo::templateImage(size);
        QVERIFY(logo.isTemplate);
        QCOMPARE(logo.accessibilityText, QStringLiteral("Tallybird"));
        const QImage img = logo.render(ratio);
        QVERIFY(isColor(at(img, hub.x(), hub.y()), QColor(0, 0, 0)));
        // Value arc at its start (210 degrees) is opaque; the track's open
        // bottom (270 degrees) is empty.
        const double r = 6.6 * scale;
        QVERIFY(at(img, hub.x() + r * std::cos(210 * M_PI / 180),
                   hub.y() + r * std::sin(210 * M_PI / 180)).alpha() > 200);
        QCOMPARE(at(img, hub.x(), hub.y() - r).alpha(), 0);
        // The track past the value arc (0 degrees) is drawn at alpha 0.35.
        const QColor track = at(img, hub.x() + r, hub.y());
        // An alpha of 0.35 is about 89 out of 255.
        QVERIFY2(std::abs(track.alpha() - 89) < 12, qPrintable(QString::number(track.alpha())));
    }

    // The image's own appearance wins over the one passed to render. Once it is reset, the
    // argument decides, so the same dot turns from white to black.
    void darkAppearanceResolvesDynamicColours()
    {
        MenuBarImage image;
        image.size = {10, 18};
        image.ops = {DrawOp::Dot{{0, 4, 10, 10}, DrawColor(Platform::SystemColor::label())}};
        image.appearance = Appearance::dark;
        const QImage dark = image.render(ratio, Appearance::light);
        QCOMPARE(at(dark, 5, 9).red(), 255);
        image.appearance.reset();
        const QImage light = image.render(ratio, Appearance::light);
        QCOMPARE(at(light, 5, 9).red(), 0);
    }
};

int main(int argc, char **argv)
{
    // Qt needs the application object before fonts and text drawing are used, so it is created
    // before the test object and outlives it.
    QGuiApplication app(argc, argv);
    TestDrawOp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DrawOp.moc"
