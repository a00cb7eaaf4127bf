// The square panel icon and the panel label: what an item shows where a
// panel draws icons only, or text beside the icon.
#include "MenuBarUI/MenuBarContentBuilder.h"
#include "MenuBarUI/MenuBarFonts.h"
#include "MenuBarUI/PanelLabel.h"
#include "MenuBarUI/SquareIcon.h"
#include "GoldenImage.h"
#include "SquareIconLook.h"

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

Q_DECLARE_METATYPE(SquareIconContent)
Q_DECLARE_METATYPE(Platform::Appearance)

namespace {

const AccountID account(QUuid(QStringLiteral("11111111-1111-1111-1111-111111111111")));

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
    return number(int(used), UsageCore::UsageLevel::forUsedPercent(std::min(used, 100.0)));
}

SquareIconContent ofKind(Kind kind)
{
    SquareIconContent c;
    c.kind = kind;
    return c;
}

QColor panelColour(Appearance panel)
{
    return panel == Appearance::dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(0xf0, 0xf0, 0xf0);
}

// The icon as a panel shows it: over the panel's own colour.
QImage onPanel(const QImage &icon, Appearance panel)
{
    QImage out(icon.size(), QImage::Format_RGB32);
    out.fill(panelColour(panel));
    QPainter painter(&out);
    painter.drawImage(0, 0, icon);
    painter.end();
    return out;
}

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
    void initTestCase() { MenuBarFonts::setFamilyOverride(QStringLiteral("DejaVu Sans")); }

    void goldenIcons_data()
    {
        QTest::addColumn<SquareIconContent>("content");
        QTest::addColumn<Appearance>("panel");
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
        const QImage actual = SquareIcon::render(content, ColorMode::usageLevel(), 22, panel)
                                  .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(actual.size(), QSize(22, 22));
        const QString file = QStringLiteral("square-22-%1.png").arg(QLatin1String(QTest::currentDataTag()));
        if (!GoldenImage::writeDir().isEmpty()) {
            QVERIFY(GoldenImage::write(actual, file));
            // Enlarged on the panel's colour, for looking at.
            QVERIFY(GoldenImage::write(onPanel(actual, panel).scaled(176, 176), QStringLiteral("big-") + file));
            QSKIP("golden written");
        }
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
        const char *modes[] = {"level", "mono", "custom"};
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
                const qreal dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
                if (dx * dx + dy * dy > (size * 0.4) * (size * 0.4))
                    continue;
                ++inside;
                if (distance(shown.pixelColor(x, y), panelColour(panel)) > 90)
                    ++apart;
            }
        }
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
        QTest::newRow("remaining of the worst") << QList<double>{17, 80} << true << 20 << int(UsageCore::UsageLevel::high);
        QTest::newRow("not full before it is") << QList<double>{99.7} << false << 99 << int(UsageCore::UsageLevel::critical);
        QTest::newRow("over the limit") << QList<double>{123} << false << 123 << int(UsageCore::UsageLevel::critical);
    }
    void describePicksTheMostUrgentReading()
    {
        QFETCH(QList<double>, used);
        QFETCH(bool, remaining);
        QFETCH(int, number);
        QFETCH(int, level);
        MenuBarItem item;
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
        QCOMPARE(content.kind, Kind::number);
        QCOMPARE(content.number, number);
        QCOMPARE(int(content.level->value()), level);
    }

    void describeWithoutAFigure()
    {
        MenuBarItem item;
        item.refs = {MetricRef{account, MetricID::claudeSession()}};
        const auto none = [](const MetricRef &) { return std::optional<MetricReading>(); };
        QCOMPARE(SquareIcon::describe(item, {}, none).kind, Kind::noData);

        const auto some = [](const MetricRef &ref) { return window(ref, 42); };
        const auto signIn = [](const AccountID &id) { return id == account; };
        QCOMPARE(SquareIcon::describe(item, {}, some, signIn).kind, Kind::signIn);
        QCOMPARE(SquareIcon::describe(item, {}, some, [](const AccountID &) { return false; }).kind, Kind::number);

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

    void panelLabel_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("guide");
        QTest::newRow("values") << QStringList{QString(), QString()} << QStringList{"42%", "17%"} << QString()
                                << "42% · 17%" << "88% · 88%";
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
        if (!prefix.isEmpty())
            content.prefix = prefix;
        for (qsizetype i = 0; i < values.size(); ++i) {
            MenuBarSegment segment;
            if (!labels[i].isEmpty())
                segment.label = labels[i];
            segment.valueText = values[i];
            content.segments.append(segment);
        }
        QCOMPARE(PanelLabel::text(content), text);
        QCOMPARE(PanelLabel::guide(PanelLabel::text(content)), guide);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestSquareIcon test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SquareIcon.moc"
