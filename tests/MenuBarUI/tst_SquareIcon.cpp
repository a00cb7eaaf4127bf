// The square panel icon and the panel label: what an item shows where a
// panel draws icons only, or text beside the icon.
#include "MenuBarUI/MenuBarContentBuilder.h"
#include "MenuBarUI/MenuBarFonts.h"
#include "MenuBarUI/PanelLabel.h"
#include "MenuBarUI/SquareIcon.h"
#include "GoldenImage.h"
#include "SquareIconLook.h"
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace MenuBarUI;
using Platform::Appearance;
using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::MetricReading;
using UsageCore::MetricRef;
using Kind = SquareIconContent::Kind;
using SquareIconLook::distance;
using SquareIconLook::figureHeight;

// Test columns travel through QVariant, so a type used with addColumn and QFETCH has to be known
// to Qt's meta-type system. The macro belongs at global scope, outside the unnamed namespace below
// and ahead of the first use.
Q_DECLARE_METATYPE(SquareIconContent)
Q_DECLARE_METATYPE(Platform::Appearance)

namespace {

// Two fixed ids that differ, so that the sign-in predicates below can pick out one account by
// plain comparison and leave the other signed in.
const AccountID account(QUuid(QStringLiteral("11111111-1111-1111-1111-111111111111")));
const AccountID codexAccount(QUuid(QStringLiteral("22222222-2222-2222-2222-222222222222")));

// One item showing a Claude and a Codex account, as the default layout
// does with both signed in.
MenuBarItem bothProviders()
{
    MenuBarItem item;
    // The order matters: Claude's two refs come first, and a later test cuts the list after the
    // second to get a Claude-only item.
    item.refs = {MetricRef{account, MetricID::claudeSession()}, MetricRef{account, MetricID::claudeWeekly()},
                 MetricRef{codexAccount, MetricID::codexSession()}, MetricRef{codexAccount, MetricID::codexWeekly()}};
    return item;
}

// The figure and its level are set independently, so a caller can pair a figure above 100 with a
// level worked out from a capped value.
SquareIconContent number(int value, UsageCore::UsageLevel level)
{
    SquareIconContent c;
    c.kind = Kind::number;
    c.number = value;
    c.level = level;
    return c;
}

SquareIconContent forPercent(double used)
{
    // The cast drops the fraction, while the level is worked out from at most 100. For 123 the
    // icon content holds the figure 123 with the level of 100 % used; for 42 both come from the
    // same value.
    return number(int(used), UsageCore::UsageLevel::forUsedPercent(std::min(used, 100.0)));
}

SquareIconContent ofKind(Kind kind)
{
    SquareIconContent c;
    c.kind = kind;
    return c;
}

// Serves both as the background under the icon and as the reference the legibility test measures
// against. The two uses have to agree, or the measured distance says nothing about the picture.
QColor panelColour(Appearance panel)
{
    return panel == Appearance::dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xf0, 0xf0, 0xf0);
}

// The icon as a panel shows it: over the panel's own colour.
QImage onPanel(const QImage &icon, Appearance panel)
{
    // RGB32 carries no transparency, so the fill has to come before the drawing: the icon's
    // see-through pixels then take on the panel colour, and pixelColor later reads what a viewer
    // would see.
    QImage out(icon.size(), QImage::Format_RGB32);
    out.fill(panelColour(panel));
    QPainter painter(&out);
    painter.drawImage(0, 0, icon);
    // Painting is closed before the image is handed back, so no painter is still active on it.
    painter.end();
    return out;
}

// Wraps a used percentage as the reading of the given ref. The result is an optional that is
// filled in every case, so the lookup lambdas can return it directly; a lookup with no data has to
// build its own empty optional.
std::optional<MetricReading> window(const MetricRef &ref, double used, bool stale = false)
{
    MetricReading r;
    r.metric = ref.metric;
    UsageCore::UsageWindow w;
    w.usedPercent = used;
    r.value = w;
    r.isStale = stale;
    return r;
}

} // namespace

class TestSquareIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test function. Pinning the family keeps digit shapes
    // and widths from following the desktop's default font, which would upset the comparison with
    // stored pictures and the measured heights.
    void initTestCase() { MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans")); }

    void goldenIcons_data()
    {
        QTest::addColumn<SquareIconContent>("content");
        QTest::addColumn<Appearance>("panel");
        // Eight contents on two panels give sixteen rows. The names end up in the file names of
        // the stored pictures, so renaming a case here also means renaming its pictures.
        const QList<std::pair<const char *, SquareIconContent>> cases = {
            {"0", forPercent(0)},          {"7", forPercent(7)},
            {"42", forPercent(42)},        {"99", forPercent(99)},
            {"100", forPercent(100)},      {"over-100", forPercent(123)},
            {"sign-in", ofKind(Kind::signIn)}, {"no-data", ofKind(Kind::noData)},
        };
        for (const auto &[name, content] : cases) {
            for (Appearance panel : {Appearance::light, Appearance::dark}) {
                const QString tag = QString::fromLatin1(name)
                    + (panel == Appearance::dark ? QLatin1String("-dark") : QLatin1String("-light"));
                QTest::newRow(qPrintable(tag)) << content << panel;
            }
        }
    }
    void goldenIcons()
    {
        QFETCH(SquareIconContent, content);
        QFETCH(Appearance, panel);
        // Converting to one fixed pixel format means that the picture is written and compared in
        // the same form, whatever format the renderer works in.
        const QImage actual = SquareIcon::render(content, ColorMode::usageLevel(), 22, panel)
                                  .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(actual.size(), QSize(22, 22));
        // The row tag completes the name: the row "42-dark" reads and writes
        // square-22-42-dark.png.
        const QString file = QStringLiteral("square-22-%1.png").arg(QLatin1String(QTest::currentDataTag()));
        // With a write folder set, the run stores pictures and compares nothing. It ends each row
        // as skipped, so that a writing run isn't mistaken for a passed comparison.
        if (!GoldenImage::writeDir().isEmpty()) {
            QVERIFY(GoldenImage::write(actual, file));
            // Enlarged on the panel's colour, for looking at.
            QVERIFY(GoldenImage::write(onPanel(actual, panel).scaled(176, 176), QStringLiteral("big-") + file));
            QSKIP("golden written");
        }
        // An empty string means that the pictures match; any other text describes the difference
        // and becomes the failure message.
        const QString difference = GoldenImage::mismatch(actual, QStringLiteral("MenuBarUI/") + file, 5);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void figuresStayLegibleOnEveryPanel_data()
    {
        QTest::addColumn<SquareIconContent>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<Appearance>("panel");
        QTest::addColumn<int>("size");
        const QList<std::pair<const char *, SquareIconContent>> cases = {
            {"7", forPercent(7)}, {"42", forPercent(42)}, {"64", forPercent(64)},
            {"88", forPercent(88)}, {"100", forPercent(100)}, {"sign-in", ofKind(Kind::signIn)},
        };
        // Only used for the row tags. The row itself carries the index, and the test turns 0, 1
        // and 2 into usage level, monochrome and custom, so this order and that mapping must
        // change together.
        const char *modes[] = {"level", "mono", "custom"};
        // Six contents, three colour modes, two panels and two sizes make 72 rows, so a figure
        // that blends in under just one combination is reported by its own tag.
        for (const auto &[name, content] : cases) {
            for (int mode = 0; mode < 3; ++mode) {
                for (Appearance panel : {Appearance::light, Appearance::dark}) {
                    for (int size : {16, 22}) {
                        const QString tag = QStringLiteral("%1-%2-%3-%4")
                                                .arg(QLatin1String(name), QLatin1String(modes[mode]),
                                                     panel == Appearance::dark ? QLatin1String("dark")
                                                                               : QLatin1String("light"))
                                                .arg(size);
                        QTest::newRow(qPrintable(tag)) << content << mode << panel << size;
                    }
                }
            }
        }
    }
    void figuresStayLegibleOnEveryPanel()
    {
        QFETCH(SquareIconContent, content);
        QFETCH(int, mode);
        QFETCH(Appearance, panel);
        QFETCH(int, size);
        const ColorMode colorMode = mode == 0 ? ColorMode::usageLevel()
            : mode == 1                       ? ColorMode::monochrome()
                                              : ColorMode::custom(QStringLiteral("#4A90E2"));
        const QImage icon = SquareIcon::render(content, colorMode, size, panel);
        QCOMPARE(icon.size(), QSize(size, size));
        const QImage shown = onPanel(icon, panel);
        // The disc stands apart from the panel ...
        int apart = 0, inside = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Measures from the pixel's middle, hence the added half. Only pixels within 0.4
                // of the size from the centre count, a radius of 8.8 at 22 px, which leaves out
                // the corners and the softened rim of the disc.
                const qreal dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
                if (dx * dx + dy * dy > (size * 0.4) * (size * 0.4))
                    continue;
                ++inside;
                if (distance(shown.pixelColor(x, y), panelColour(panel)) > 90)
                    ++apart;
            }
        }
        // A strict majority is asked for, not every pixel, because the figure drawn on the disc
        // may itself be close to the panel colour. Doubling the count avoids rounding when the
        // total is odd.
        QVERIFY2(apart * 2 > inside, qPrintable(QStringLiteral("%1 of %2").arg(apart).arg(inside)));
        // ... and the figure stands out from the disc at full height.
        const int height = figureHeight(shown);
        QVERIFY2(height >= size / 2, qPrintable(QString::number(height)));
    }

    void describePicksTheMostUrgentReading_data()
    {
        QTest::addColumn<QList<double>>("used");
        QTest::addColumn<bool>("remaining");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("level");
        QTest::newRow("highest used") << QList<double>{42, 17} << false << 42 << int(UsageCore::UsageLevel::low);
        QTest::newRow("second is worse") << QList<double>{17, 91.4} << false << 91 << int(UsageCore::UsageLevel::critical);
        // The worst window is chosen by what is used, and only then is the figure turned round: 80
        // used beats 17 and shows as 20 left. Choosing by the shown figure would give 83. The
        // level still follows the 80 used.
        QTest::newRow("remaining of the worst") << QList<double>{17, 80} << true << 20 << int(UsageCore::UsageLevel::high);
        // The fraction is cut, not rounded, so 99.7 shows 99 and a full 100 appears only once it
        // has been reached.
        QTest::newRow("not full before it is") << QList<double>{99.7} << false << 99 << int(UsageCore::UsageLevel::critical);
        // The figure isn't capped at 100: an overrun is shown as it is, at the critical level.
        QTest::newRow("over the limit") << QList<double>{123} << false << 123 << int(UsageCore::UsageLevel::critical);
    }
    void describePicksTheMostUrgentReading()
    {
        QFETCH(QList<double>, used);
        QFETCH(bool, remaining);
        QFETCH(int, number);
        QFETCH(int, level);
        MenuBarItem item;
        // The position in this list ties a metric to its value in the row, both when the refs are
        // built and when the lookup answers. A row can therefore hold at most two values unless
        // another metric is added here.
        const QList<MetricID> metrics = {MetricID::claudeSession(), MetricID::claudeWeekly()};
        for (qsizetype i = 0; i < used.size(); ++i)
            item.refs.append(MetricRef{account, metrics[i]});
        MenuBarAppearance appearance;
        if (remaining)
            appearance.displayValue = MenuBarAppearance::DisplayValue::remaining;
        const auto lookup = [&](const MetricRef &ref) {
            return window(ref, used[metrics.indexOf(ref.metric)]);
        };
        const SquareIconContent content = SquareIcon::describe(item, appearance, lookup);
        // A failed QCOMPARE leaves the function, so the level is read further down only when the
        // content is known to be a number and should carry one.
        QCOMPARE(content.kind, Kind::number);
        QCOMPARE(content.number, number);
        QCOMPARE(int(content.level->value()), level);
    }

    void describeWithoutAFigure()
    {
        MenuBarItem item;
        item.refs = {MetricRef{account, MetricID::claudeSession()}};
        // The item has a ref but no reading for it, which must come out as "no data" and not as a
        // figure of 0.
        const auto none = [](const MetricRef &) { return std::optional<MetricReading>(); };
        QCOMPARE(SquareIcon::describe(item, {}, none).kind, Kind::noData);

        const auto some = [](const MetricRef &ref) { return window(ref, 42); };
        const auto signIn = [](const AccountID &id) { return id == account; };
        // The same reading of 42 is available in both calls. Needing a sign-in outranks it, while
        // a predicate that answers false leaves the figure in place.
        QCOMPARE(SquareIcon::describe(item, {}, some, signIn).kind, Kind::signIn);
        QCOMPARE(SquareIcon::describe(item, {}, some, [](const AccountID &) { return false; }).kind, Kind::number);

        // A money amount has no percentage to show, so the icon falls back to the provider's
        // glyph. The account id is the one that stands for Claude elsewhere, so the expected Codex
        // can only come from the metric.
        MenuBarItem money;
        money.refs = {MetricRef{account, MetricID::codexCredits()}};
        const auto credits = [](const MetricRef &ref) {
            MetricReading r;
            r.metric = ref.metric;
            UsageCore::MoneyAmount amount;
            amount.currency = QStringLiteral("USD");
            r.value = amount;
            return std::optional<MetricReading>(r);
        };
        const SquareIconContent glyph = SquareIcon::describe(money, {}, credits);
        QCOMPARE(glyph.kind, Kind::provider);
        QCOMPARE(glyph.provider, std::optional<UsageCore::ProviderID>(UsageCore::ProviderID::codex));
    }

    // A Codex account that needs signing in again leaves the Claude figure
    // on the icon, with the attention mark; only when every account of the
    // item needs it does "!" take the figure's place.
    void signInOfOneAccountKeepsTheOthersFigure()
    {
        const MenuBarItem item = bothProviders();
        // The lookup keeps answering for the signed-out Codex account, and with the higher value.
        // Getting 64 and not 97 therefore shows that describe leaves that account out before it
        // looks for the worst reading.
        const auto lookup = [](const MetricRef &ref) {
            return window(ref, ref.metric == MetricID::claudeSession() ? 64 : ref.metric == MetricID::codexSession() ? 97 : 20);
        };
        const auto codexOut = [](const AccountID &id) { return id == codexAccount; };
        const SquareIconContent content = SquareIcon::describe(item, {}, lookup, codexOut);
        QCOMPARE(content.kind, Kind::number);
        QCOMPARE(content.number, 64); // the Codex 97 % is no longer current
        QVERIFY(content.needsAttention);
        const auto everyone = [](const AccountID &) { return true; };
        QCOMPARE(SquareIcon::describe(item, {}, lookup, everyone).kind, Kind::signIn);
        QVERIFY(!SquareIcon::describe(item, {}, lookup, [](const AccountID &) { return false; }).needsAttention);

        // The picture: the figure at full legibility, an orange mark in the
        // top-right corner, nothing orange where the plain icon has none.
        for (const int size : {16, 22, 32, 64}) {
            for (const Appearance panel : {Appearance::light, Appearance::dark}) {
                const QImage marked = SquareIcon::render(content, ColorMode::usageLevel(), size, panel)
                                          .convertToFormat(QImage::Format_ARGB32);
                // The copy differs in the attention flag alone, so whatever orange the first
                // picture has and the second lacks comes from the mark.
                SquareIconContent plain = content;
                plain.needsAttention = false;
                const QImage unmarked = SquareIcon::render(plain, ColorMode::usageLevel(), size, panel)
                                            .convertToFormat(QImage::Format_ARGB32);
                const QString name = QStringLiteral("square-attention-%1-%2.png")
                                         .arg(size)
                                         .arg(panel == Appearance::dark ? QLatin1String("dark") : QLatin1String("light"));
                // Saved eight times enlarged for a person to look at; nothing is compared with
                // these files, but failing to write one fails the test.
                QVERIFY(onPanel(marked, panel).scaled(size * 8, size * 8).save(TestEnvironment::outputFolder() + QLatin1Char('/') + name));
                // The mark must not squeeze the figure too far. The limit is cut to whole pixels:
                // 6 at 16 px, 8 at 22 px, 12 at 32 px and 25 at 64 px.
                QVERIFY2(figureHeight(marked) >= size * 4 / 10,
                         qPrintable(QStringLiteral("%1 px: figure %2 px high").arg(size).arg(figureHeight(marked))));
                const QColor orange = Platform::SystemColor::resolve(Platform::SystemColor::Name::orange, panel);
                // A point inside the mark, scaled with the icon. At 22 px it is x = 22 - 6 = 16
                // and y = 4. If the mark is moved or resized in the renderer, these fractions have
                // to follow.
                const QPoint markCentre(size - int(size * 0.3), int(size * 0.2));
                QVERIFY2(distance(marked.pixelColor(markCentre), orange) < 40, qPrintable(name));
                // The same limit from the other side: without the flag, this spot must not pass
                // for orange.
                QVERIFY(distance(unmarked.pixelColor(markCentre), orange) >= 40);
            }
        }
    }

    // One item with both providers: on a panel that draws the label (and no
    // glyph) each provider's figures follow its name.
    void labelNamesEachProviderOfAMixedItem_data()
    {
        QTest::addColumn<bool>("icons");
        QTest::addColumn<QString>("text");
        // With provider glyphs switched on, the slot labels stay bare. With them off, Codex slots
        // carry "Cx" as well, Claude slots stay as they are, and the provider names are still put
        // in front of each group.
        QTest::newRow("glyph labels") << true << QStringLiteral("Claude 5h 42% · Wk 17% · Codex 5h 30% · Wk 8%");
        QTest::newRow("short labels") << false << QStringLiteral("Claude 5h 42% · Wk 17% · Codex Cx 5h 30% · Cx Wk 8%");
    }
    void labelNamesEachProviderOfAMixedItem()
    {
        QFETCH(bool, icons);
        QFETCH(QString, text);
        MenuBarAppearance appearance;
        appearance.showsProviderIcons = icons;
        const auto lookup = [](const MetricRef &ref) {
            // A metric that isn't in the table reads as 0, QHash's default, so a new ref in the
            // shared item would show up as 0% in the text and not as missing data.
            const QHash<QString, double> used{{QStringLiteral("claude.session"), 42}, {QStringLiteral("claude.weekly"), 17},
                                               {QStringLiteral("codex.session"), 30}, {QStringLiteral("codex.weekly"), 8}};
            return window(ref, used.value(ref.metric.rawValue));
        };
        const MenuBarContent content = MenuBarRenderer::content(bothProviders(), appearance, 1767225600, lookup);
        QCOMPARE(PanelLabel::text(content), text);

        // One provider alone needs no name.
        MenuBarItem claudeOnly = bothProviders();
        claudeOnly.refs = claudeOnly.refs.mid(0, 2);
        QCOMPARE(PanelLabel::text(MenuBarRenderer::content(claudeOnly, appearance, 1767225600, lookup)),
                 QStringLiteral("5h 42% · Wk 17%"));
    }

    void itemNameTellsWhatTheItemShows()
    {
        // Slots of one provider are joined by commas and the providers by a dot, without any
        // values, so the name stays the same while usage changes.
        QCOMPARE(PanelLabel::itemName(bothProviders()), QStringLiteral("Claude 5h, Wk · Codex 5h, Wk"));
        MenuBarItem custom = bothProviders();
        // A custom label replaces the built name altogether and loses its surrounding spaces. An
        // item with no refs has an empty name.
        custom.label = LabelMode::custom(QStringLiteral("  Work "));
        QCOMPARE(PanelLabel::itemName(custom), QStringLiteral("Work"));
        QCOMPARE(PanelLabel::itemName(MenuBarItem()), QString());
    }

    void panelLabel_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("guide");
        QTest::newRow("values") << QStringList{QString(), QString()} << QStringList{"42%", "17%"} << QString()
                                << "42% · 17%" << "88% · 88%";
        // The guide turns each digit into an 8, including those in slot labels, and leaves the
        // rest alone: "5h 42%" becomes "8h 88%". It thus depends on the number of digits and not
        // on their values, and a text without digits is its own guide.
        QTest::newRow("slot labels") << QStringList{"5h", "Wk"} << QStringList{"42%", "17%"} << QString()
                                     << "5h 42% · Wk 17%" << "8h 88% · Wk 88%";
        QTest::newRow("prefix") << QStringList{QString()} << QStringList{"7%"} << "Work" << "Work 7%" << "Work 8%";
        QTest::newRow("no data") << QStringList{QString()} << QStringList{"\u2013"} << QString() << "\u2013"
                                 << "\u2013";
        QTest::newRow("nothing") << QStringList{} << QStringList{} << QString() << QString() << QString();
    }
    void panelLabel()
    {
        QFETCH(QStringList, labels);
        QFETCH(QStringList, values);
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        QFETCH(QString, guide);
        MenuBarContent content;
        // An empty column means "not set": the prefix, and likewise each segment's label, then
        // keeps its default and isn't assigned an empty string.
        if (!prefix.isEmpty())
            content.prefix = prefix;
        // Labels are read at the same index as values, so each row needs at least as many labels
        // as values; a slot without one takes an empty string.
        for (qsizetype i = 0; i < values.size(); ++i) {
            MenuBarSegment segment;
            if (!labels[i].isEmpty())
                segment.label = labels[i];
            segment.valueText = values[i];
            content.segments.append(segment);
        }
        QCOMPARE(PanelLabel::text(content), text);
        // The guide is made from the finished text, so it covers prefix, labels and separators
        // exactly as they are shown.
        QCOMPARE(PanelLabel::guide(PanelLabel::text(content)), guide);
    }
};

int main(int argc, char **argv)
{
    // Drawing text into images needs Qt's font support, which the GUI application object sets up,
    // so it has to exist before the tests run. No widgets are used, so QGuiApplication is enough.
    QGuiApplication app(argc, argv);
    TestSquareIcon test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SquareIcon.moc"
