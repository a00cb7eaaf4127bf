/*
 * Builds menu bar content by hand, has MenuBarRenderer lay it out for a given style and
 * appearance, and checks the result in two ways. Golden tests rasterise the image and compare the
 * pixels with stored PNG files, or write new ones when GoldenImage names a write directory. The
 * other tests mostly skip rasterising: opsOf pulls typed drawing operations out of the image, and
 * their positions, colours and sizes are compared with exact numbers. Both ways depend on the font
 * family that initTestCase pins before any test runs, since text widths decide where shapes land.
 */
#include "MenuBarUI/MenuBarContentBuilder.h"
#include "MenuBarUI/MenuBarFonts.h"
#include "MenuBarUI/MenuBarImageRenderer.h"
#include "Platform/Gui/StatusImage.h"
#include "GoldenImage.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>
#include <cmath>

using namespace MenuBarUI;
using Platform::Appearance;
using Platform::SystemColor;
using UsageCore::AccountID;
using UsageCore::ProviderID;
using UsageCore::UsageLevel;

// Lets QTest carry a MenuBarStyle through addColumn, the row stream and QFETCH.
Q_DECLARE_METATYPE(MenuBarStyle)

namespace {

// Fixed ids keep runs repeatable. Having two of them lets the sample content hold segments that
// belong to different accounts.
const AccountID accountA(QUuid(QStringLiteral("11111111-1111-1111-1111-111111111111")));
const AccountID accountB(QUuid(QStringLiteral("22222222-2222-2222-2222-222222222222")));

// Fills the fields every segment needs and leaves icon, marker, pace, reset and stale or missing
// flags at their defaults for the caller to set. Provider and account start as claude and
// accountA, so a second group must overwrite both. An empty fraction or level stands for a value
// with no percentage behind it.
MenuBarSegment segment(std::optional<QString> label, QString value, std::optional<double> fraction,
                       std::optional<UsageLevel> level)
{
    MenuBarSegment s;
    s.provider = ProviderID::claude;
    s.account = accountA;
    s.label = std::move(label);
    s.valueText = std::move(value);
    s.fraction = fraction;
    s.level = level;
    // Has to come after valueText is set, because it reads the member; the value parameter has
    // already been moved from.
    s.accessibilityText = QStringLiteral("Session: ") + s.valueText + QStringLiteral(" used");
    return s;
}

MenuBarSegment windowSegment(const QString &label, double percent, UsageLevel level)
{
    // Text and fraction come from the same percentage, so 30 gives "30%" and 0.3. The text drops
    // any decimals while the fraction keeps them.
    return segment(label, QString::number(int(percent)) + QLatin1Char('%'), percent / 100, level);
}

// Low, moderate, high and critical, with glyphs, markers, paces and a reset.
MenuBarContent levelsContent()
{
    // Two segments for each of two provider and account pairs, with the icon on the first of each
    // pair. The critical segment carries no marker or pace, so plain segments are drawn beside
    // decorated ones. The order matters: onlyMonochromeIsATemplate expects the critical one at
    // index 3.
    MenuBarContent content;
    MenuBarSegment low = windowSegment(QStringLiteral("5h"), 30, UsageLevel::low);
    low.showsProviderIcon = true;
    low.timeMarker = 0.5;
    low.pace = UsageCore::Pace::Status::under;
    MenuBarSegment moderate = windowSegment(QStringLiteral("7d"), 60, UsageLevel::moderate);
    moderate.timeMarker = 0.6;
    moderate.pace = UsageCore::Pace::Status::onTrack;
    moderate.resetText = QStringLiteral("2h 5m");
    MenuBarSegment high = windowSegment(QStringLiteral("5h"), 80, UsageLevel::high);
    high.provider = ProviderID::codex;
    high.account = accountB;
    high.showsProviderIcon = true;
    high.timeMarker = 0.4;
    high.pace = UsageCore::Pace::Status::over;
    MenuBarSegment critical = windowSegment(QStringLiteral("7d"), 95, UsageLevel::critical);
    critical.provider = ProviderID::codex;
    critical.account = accountB;
    content.segments = {low, moderate, high, critical};
    return content;
}

// A stale reading, a missing one, and money without a percentage.
MenuBarContent staleContent()
{
    MenuBarContent content;
    MenuBarSegment stale = windowSegment(QStringLiteral("5h"), 60, UsageLevel::moderate);
    stale.isStale = true;
    stale.showsProviderIcon = true;
    stale.timeMarker = 0.3;
    stale.pace = UsageCore::Pace::Status::over;
    stale.resetText = QStringLiteral("40m");
    // No fraction and no level, so each style has to cope with a segment that has nothing to
    // measure.
    MenuBarSegment missing = segment(QStringLiteral("7d"), QStringLiteral("–"), {}, {});
    missing.isMissing = true;
    MenuBarSegment money = segment(QStringLiteral("$"), QStringLiteral("$12"), {}, {});
    money.provider = ProviderID::console;
    money.account = accountB;
    money.showsProviderIcon = true;
    content.segments = {stale, missing, money};
    return content;
}

// Pairs a colour mode with the panel it is shown on. The name becomes part of the test row and so
// of the golden file name; renaming a case means its stored image is no longer found.
struct ModeCase {
    const char *name;
    ColorMode mode;
    Appearance appearance;
};

const ModeCase modeCases[] = {
    {"level-light", ColorMode::usageLevel(), Appearance::light},
    {"level-dark", ColorMode::usageLevel(), Appearance::dark},
    {"mono-light", ColorMode::monochrome(), Appearance::light},
    {"mono-dark", ColorMode::monochrome(), Appearance::dark},
    {"custom-dark", ColorMode::custom(QStringLiteral("#8844CC")), Appearance::dark},
};

// What the tray shows at 2x: template images recoloured to the panel.
QImage shown(const MenuBarImage &image, Appearance panel)
{
    // A template image carries shape rather than final colour, so it is recoloured for the panel
    // before comparison. Other images already hold their colours and pass through. The final
    // conversion gives every image the same pixel format, whichever branch was taken.
    QImage pixels = image.render(2.0, panel);
    if (image.isTemplate)
        pixels = Platform::recolourTemplate(pixels, panel == Appearance::dark);
    return pixels.convertToFormat(QImage::Format_ARGB32);
}

// Small differences (antialiasing, font rasteriser versions) pass; a moved
// or recoloured shape does not.
qreal textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

// Collects the operations of one type in drawing order, so an index in the result follows the
// order in which the renderer emitted them. The values are copied, which lets callers pass a
// temporary image and keep the list afterwards.
template <typename T> QList<T> opsOf(const MenuBarImage &image)
{
    QList<T> out;
    for (const DrawOp &op : image.ops) {
        // The pointer is null when the operation holds another type, and such entries are skipped.
        if (const T *value = op.as<T>())
            out.append(*value);
    }
    return out;
}

// Changes the colour mode alone; everything else keeps the default that tests passing {} also get.
MenuBarAppearance appearanceWith(ColorMode mode)
{
    MenuBarAppearance appearance;
    appearance.colorMode = mode;
    return appearance;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. Because the class uses Q_OBJECT inside a .cpp file, the moc output has
// to be included at the end of it.
class TestMenuBarImageRenderer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the other slots. Without a fixed family, golden pixels would
    // vary with the default font of the machine.
    void initTestCase() { MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans")); }

    void goldenImages_data()
    {
        QTest::addColumn<MenuBarStyle>("style");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("stale");
        for (MenuBarStyle style : MenuBarStyles::allCases()) {
            // The row holds an index into modeCases rather than the case itself, so a plain int
            // column is enough.
            for (int m = 0; m < int(std::size(modeCases)); ++m) {
                for (bool stale : {false, true}) {
                    // Every style meets every mode and both contents. A row ends in something like
                    // "mono-dark-stale", and goldenImages turns the whole tag into the file name,
                    // so tags must stay unique.
                    const QString name = MenuBarStyles::rawValue(style) + QLatin1Char('-')
                        + QLatin1String(modeCases[m].name) + (stale ? "-stale" : "-levels");
                    QTest::newRow(qPrintable(name)) << style << m << stale;
                }
            }
        }
    }
    void goldenImages()
    {
        QFETCH(MenuBarStyle, style);
        QFETCH(int, mode);
        QFETCH(bool, stale);
        const ModeCase &c = modeCases[mode];
        // The same appearance goes to the layout here and to shown below, so colours and panel
        // agree.
        const MenuBarImage image = MenuBarRenderer::image(stale ? staleContent() : levelsContent(),
                                                          style, appearanceWith(c.mode), c.appearance);
        const QImage actual = shown(image, c.appearance);
        const QString file = QStringLiteral("menubar-%1.png").arg(QLatin1String(QTest::currentDataTag()));
        // In write mode nothing is compared. A failed write still fails the row, while a
        // successful one is reported as skipped, so a regenerating run can't be mistaken for a
        // passing comparison.
        if (!GoldenImage::writeDir().isEmpty()) {
            QVERIFY(GoldenImage::write(actual, file));
            QSKIP("golden written");
        }
        // An empty string means the images match; otherwise it holds the text shown in the
        // failure.
        const QString difference = GoldenImage::mismatch(actual, QStringLiteral("MenuBarUI/") + file);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void emptyContentIsTheLogoAlone_data()
    {
        QTest::addColumn<MenuBarStyle>("style");
        for (MenuBarStyle style : MenuBarStyles::allCases())
            QTest::newRow(qPrintable(MenuBarStyles::rawValue(style))) << style;
    }
    void emptyContentIsTheLogoAlone()
    {
        QFETCH(MenuBarStyle, style);
        // Default content has no segments and no prefix.
        const MenuBarImage image = MenuBarRenderer::image({}, style, {});
        // iconBar too: the logo is drawn once, not twice.
        const qreal width = style == MenuBarStyle::iconBar ? 20 : 16;
        // The height is 18 and the logo 16, so it sits at y = 1 with one unit above and below. The
        // iconBar style keeps 4 units after its logo even when nothing follows.
        QCOMPARE(image.size, QSizeF(width, 18));
        const auto images = opsOf<DrawOp::Image>(image);
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].rect, QRectF(0, 1, 16, 16));
        QCOMPARE(image.accessibilityText, QStringLiteral("Tallybird"));
    }

    void prefixOnlyWidth()
    {
        MenuBarContent content;
        content.prefix = QStringLiteral("Team");
        const MenuBarImage image = MenuBarRenderer::image(content, MenuBarStyle::percent, {});
        const QFont font = MenuBarFonts::system(10, QFont::DemiBold);
        // The text width is rounded up and 3 units are added, even with no segment after the
        // prefix: a width of 24.3 gives 25 + 3 = 28.
        QCOMPARE(image.size.width(), std::ceil(textWidth(QStringLiteral("Team"), font)) + 3);
        QCOMPARE(image.accessibilityText, QStringLiteral("Team"));
    }

    void gapsBetweenSegments_data()
    {
        QTest::addColumn<MenuBarStyle>("style");
        QTest::addColumn<qreal>("gap");
        QTest::newRow("percent") << MenuBarStyle::percent << 7.0;
        QTest::newRow("compact") << MenuBarStyle::compact << 5.0;
        QTest::newRow("bar") << MenuBarStyle::bar << 7.0;
    }
    void gapsBetweenSegments()
    {
        QFETCH(MenuBarStyle, style);
        QFETCH(qreal, gap);
        // The same unlabelled segment is used once and twice, so the width of one is known without
        // measuring text. With w1 = 25 and a gap of 7, two take 57: the gap lies between segments
        // and is not added after the last.
        MenuBarContent one, two;
        one.segments = {segment({}, QStringLiteral("42%"), {}, {})};
        two.segments = {one.segments[0], one.segments[0]};
        const qreal w1 = MenuBarRenderer::image(one, style, {}).size.width();
        const qreal w2 = MenuBarRenderer::image(two, style, {}).size.width();
        QCOMPARE(w2, 2 * w1 + gap);
        // Without labels each segment yields one text, so texts[1] is the value of the second
        // segment.
        const auto texts = opsOf<DrawOp::Text>(MenuBarRenderer::image(two, style, {}));
        QCOMPARE(texts[0].origin.x(), 0.0);
        QCOMPARE(texts[1].origin.x(), w1 + gap);
    }

    void dimmedSegmentsKeepTrackAlpha()
    {
        // A stale segment fades its text and bar fill, but the track and the time marker keep
        // their strength. The value drops to 0.5 from the 1.0 that valueColours expects of a fresh
        // one.
        MenuBarContent content;
        MenuBarSegment s = windowSegment(QStringLiteral("5h"), 60, UsageLevel::moderate);
        s.isStale = true;
        s.resetText = QStringLiteral("1h");
        s.timeMarker = 0.5;
        content.segments = {s};
        const MenuBarImage bar = MenuBarRenderer::image(content, MenuBarStyle::bar, {});
        const auto texts = opsOf<DrawOp::Text>(bar);
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts[0].color.alpha, std::optional<qreal>(0.425)); // label
        QCOMPARE(texts[1].color.alpha, std::optional<qreal>(0.5));   // value
        QCOMPARE(texts[2].color.alpha, std::optional<qreal>(0.35));  // reset
        const auto bars = opsOf<DrawOp::Bar>(bar);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars[0].fill, DrawColor(SystemColor::yellow()).withAlpha(0.5));
        QCOMPARE(bars[0].track, DrawColor(SystemColor::label()).withAlpha(0.2));
        // The bar starts 3 units after the rounded-up label width. Its height of 7 is centred in
        // 18, which gives y = (18 - 7) / 2 = 5.5.
        QCOMPARE(bars[0].rect, QRectF(texts[0].origin.x() + std::ceil(textWidth(QStringLiteral("5h"), texts[0].font)) + 3, 5.5, 26, 7));
        QCOMPARE(bars[0].markerColor, DrawColor(SystemColor::label()));
    }

    void valueColours_data()
    {
        QTest::addColumn<MenuBarStyle>("style");
        QTest::addColumn<int>("level");
        QTest::addColumn<SystemColor>("colour");
        // In percent style the value text takes a warning colour from high upwards, and moderate
        // stays in the label colour. In bar style the text keeps the label colour even at high.
        QTest::newRow("percent moderate") << MenuBarStyle::percent << int(UsageLevel::moderate) << SystemColor::label();
        QTest::newRow("percent high") << MenuBarStyle::percent << int(UsageLevel::high) << SystemColor::orange();
        QTest::newRow("percent critical") << MenuBarStyle::percent << int(UsageLevel::critical) << SystemColor::red();
        QTest::newRow("compact low") << MenuBarStyle::compact << int(UsageLevel::low) << SystemColor::label();
        QTest::newRow("bar high") << MenuBarStyle::bar << int(UsageLevel::high) << SystemColor::label();
    }
    void valueColours()
    {
        QFETCH(MenuBarStyle, style);
        QFETCH(int, level);
        QFETCH(SystemColor, colour);
        MenuBarContent content;
        // The level travels through the table as an int and is rebuilt here. With no label or
        // reset text, the last text operation is the value.
        content.segments = {segment({}, QStringLiteral("80%"), 0.8, UsageLevel(UsageLevel::Value(level)))};
        const auto texts = opsOf<DrawOp::Text>(MenuBarRenderer::image(content, style, {}));
        QCOMPARE(texts.last().color, DrawColor(colour).withAlpha(1.0));
    }

    // Without a fraction there is nothing to fill, so the value is written in place of the bar. In
    // iconBar it begins at x = 20, after the 16-unit logo and its 4-unit space.
    void barWithoutFractionShowsTheValue()
    {
        MenuBarContent content;
        content.segments = {segment({}, QStringLiteral("$12"), {}, {})};
        const MenuBarImage image = MenuBarRenderer::image(content, MenuBarStyle::bar, {});
        QVERIFY(opsOf<DrawOp::Bar>(image).isEmpty());
        QCOMPARE(opsOf<DrawOp::Text>(image).size(), 1);
        const MenuBarImage icon = MenuBarRenderer::image(content, MenuBarStyle::iconBar, {});
        QCOMPARE(opsOf<DrawOp::Text>(icon).size(), 1);
        QCOMPARE(opsOf<DrawOp::Text>(icon)[0].origin.x(), 20.0);
    }

    void batteryWidth_data()
    {
        QTest::addColumn<QString>("value");
        // One text narrower than the 28-unit battery and one wider, so each side of the maximum
        // below decides the width once.
        QTest::newRow("narrow text") << QStringLiteral("5%");
        QTest::newRow("wide text") << QStringLiteral("100% 100% 100%");
    }
    void batteryWidth()
    {
        QFETCH(QString, value);
        MenuBarContent content;
        content.segments = {segment({}, value, 0.5, UsageLevel::moderate)};
        const MenuBarImage image = MenuBarRenderer::image(content, MenuBarStyle::battery, {});
        const QFont font = MenuBarFonts::monospacedDigit(8, QFont::DemiBold);
        const qreal tw = textWidth(value, font);
        // The wider of battery and text sets the width, and the other is centred in it. A text of
        // 10.4 gives w = 28 with the text at x = 8.8; a text of 60.2 gives w = 61 with the battery
        // at x = 16.5 and the text at 0.4. Centring uses the unrounded text width.
        const qreal w = std::max<qreal>(28, std::ceil(tw));
        QCOMPARE(image.size.width(), w);
        const auto battery = opsOf<DrawOp::Battery>(image);
        QCOMPARE(battery[0].rect, QRectF((w - 28) / 2, 9.5, 28, 8));
        QCOMPARE(battery[0].outline, DrawColor(SystemColor::label()).withAlpha(0.55));
        const auto texts = opsOf<DrawOp::Text>(image);
        QCOMPARE(texts[0].origin, QPointF((w - tw) / 2, -1.5));
        QCOMPARE(texts[0].color.alpha, std::optional<qreal>(0.9));
    }

    void concentricRings()
    {
        MenuBarContent content;
        // Four segments overflow a group of three, so the last starts a second group. The first
        // has a fraction of 0 and must still produce a ring.
        for (int i = 0; i < 4; ++i)
            content.segments.append(windowSegment(QStringLiteral("5h"), 20.0 * i, UsageLevel::low));
        const MenuBarImage image = MenuBarRenderer::image(content, MenuBarStyle::concentric, {});
        // Each group is 18 wide and 5 units separate them: 18 + 5 + 18 = 41. That puts the centres
        // at 9 and 23 + 9 = 32.
        QCOMPARE(image.size.width(), 41.0);
        const auto rings = opsOf<DrawOp::Ring>(image);
        QCOMPARE(rings.size(), 4);
        // Rings in the full group step inwards by 2.9. The lone ring is thicker, and its smaller
        // radius keeps the outer edge in place: 8.0 + 2.0 / 2 and 7.8 + 2.4 / 2 both come to 9.
        const double radii[] = {8.0, 5.1, 2.2, 7.8};
        for (int i = 0; i < 4; ++i) {
            // A tolerance is used because radii reached by repeated subtraction needn't equal the
            // decimal literals exactly.
            QVERIFY(std::abs(rings[i].radius - radii[i]) < 1e-9);
            QCOMPARE(rings[i].width, i < 3 ? 2.0 : 2.4);
            QCOMPARE(rings[i].center, i < 3 ? QPointF(9, 9) : QPointF(32, 9));
        }
        QVERIFY(opsOf<DrawOp::Text>(image).isEmpty());
    }

    void dotsPaceDot_data()
    {
        QTest::addColumn<bool>("monochrome");
        QTest::addColumn<bool>("paceColours");
        QTest::addColumn<bool>("dot");
        // The segment is over pace in each row, so whether the dot appears depends on the two
        // settings. Monochrome suppresses it even when pace colours are on.
        QTest::newRow("by level with pace colours") << false << true << true;
        QTest::newRow("monochrome") << true << true << false;
        QTest::newRow("pace colours off") << false << false << false;
    }
    void dotsPaceDot()
    {
        QFETCH(bool, monochrome);
        QFETCH(bool, paceColours);
        QFETCH(bool, dot);
        MenuBarContent content;
        MenuBarSegment s = segment({}, QStringLiteral("50%"), 0.5, UsageLevel::moderate);
        s.pace = UsageCore::Pace::Status::over;
        content.segments = {s};
        MenuBarAppearance appearance = appearanceWith(monochrome ? ColorMode::monochrome() : ColorMode::usageLevel());
        appearance.showsPaceColors = paceColours;
        const MenuBarImage image = MenuBarRenderer::image(content, MenuBarStyle::dots, appearance);
        const auto dots = opsOf<DrawOp::Dot>(image);
        QCOMPARE(dots.size(), dot ? 1 : 0);
        const auto texts = opsOf<DrawOp::Text>(image);
        // The pace dot adds 6 units: 2 of space and 4 of dot, hence its x of 12 and a total of 16.
        // When it is absent no room is reserved. The value text isn't drawn in this style.
        const qreal valueless = 10 + (dot ? 6 : 0);
        QCOMPARE(image.size.width(), valueless);
        QVERIFY(texts.isEmpty());
        if (dot) {
            QCOMPARE(dots[0].rect, QRectF(12, 7, 4, 4));
            QCOMPARE(dots[0].color, DrawColor(SystemColor::red()));
        }
    }

    void onlyMonochromeIsATemplate()
    {
        const MenuBarContent content = levelsContent();
        QVERIFY(MenuBarRenderer::image(content, MenuBarStyle::bar, appearanceWith(ColorMode::monochrome())).isTemplate);
        const MenuBarImage level = MenuBarRenderer::image(content, MenuBarStyle::bar, {});
        QVERIFY(!level.isTemplate);
        // Each of the four segments has a fraction and so a bar, which makes index 3 the critical
        // one. It also shows that the default appearance colours by usage level.
        QCOMPARE(opsOf<DrawOp::Bar>(level)[3].fill, DrawColor(SystemColor::red()).withAlpha(1.0));
    }

    void darkDrawingAppearanceWinsOverTheCaller()
    {
        MenuBarContent content;
        // A full block glyph gives a solid area, so the middle row crosses fully covered pixels
        // rather than thin strokes.
        content.segments = {segment({}, QStringLiteral("█"), {}, {})};
        // The image is laid out for dark and then rendered with light. The appearance given at
        // layout must win, which makes the label colour white.
        const MenuBarImage image = MenuBarRenderer::image(content, MenuBarStyle::percent, {}, Appearance::dark);
        const QImage pixels = image.render(2.0, Appearance::light);
        bool sawWhite = false;
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor c = pixels.pixelColor(x, pixels.height() / 2);
            // The alpha limit leaves out background and faint edge pixels. A label drawn for light
            // would be dark and fail the red limit.
            if (c.alpha() > 200 && c.red() > 200)
                sawWhite = true;
        }
        QVERIFY(sawWhite);
    }

    void logoImage()
    {
        // The logo is a template, so shown recolours it for the dark panel before the golden
        // comparison.
        const MenuBarImage logo = MenuBarRenderer::logoImage();
        QCOMPARE(logo.size, QSizeF(16, 18));
        QVERIFY(logo.isTemplate);
        QCOMPARE(logo.accessibilityText, QStringLiteral("Tallybird"));
        QCOMPARE(opsOf<DrawOp::Image>(logo)[0].rect, QRectF(0, 1, 16, 16));
        const QImage actual = shown(logo, Appearance::dark);
        if (!GoldenImage::writeDir().isEmpty()) {
            QVERIFY(GoldenImage::write(actual, QStringLiteral("menubar-logo-dark.png")));
            // Returns instead of skipping, so in write mode this test counts as passed once the
            // file is written.
            return;
        }
        const QString difference = GoldenImage::mismatch(actual, QStringLiteral("MenuBarUI/menubar-logo-dark.png"));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before any font is measured or text painted, so it is
    // created ahead of the tests.
    QGuiApplication app(argc, argv);
    TestMenuBarImageRenderer test;
    // The result is nonzero when tests fail, and it becomes the exit code that a test runner
    // reads.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MenuBarImageRenderer.moc"
