/*
 * Drives the popover's widgets in a QApplication and reads back what they show. The tests of a
 * whole popover fill a store, show a view over its model, find widgets by object name and compare
 * texts, geometry and visibility; clicks go the other way, from a button through the model or view
 * to a callback the test put in. A store change may reach the widgets through the event loop, so
 * tests call render() or wait before they look. The tests of single widgets and static functions
 * work with fixed numbers instead. Several tests also save a picture of the view.
 */
#include "AppUI/Popover/AccountSectionView.h"
#include "AppUI/Popover/AccountTab.h"
#include "AppUI/Popover/AccountTabs.h"
#include "AppUI/Popover/BannerView.h"
#include "AppUI/Popover/ReadingView.h"
#include "AppUI/Widgets/FitLabel.h"
#include "AppUI/Popover/GaugeBar.h"
#include "AppUI/Popover/IconButton.h"
#include "AppUI/Popover/MetricCardView.h"
#include "AppUI/Popover/MetricRowView.h"
#include "AppUI/Popover/MoneyCardView.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "AppUI/Popover/PopoverView.h"
#include "AppUI/Popover/ResetPaceBlock.h"
#include "AppUI/Widgets/SymbolLabel.h"
#include "AppUI/Widgets/Symbols.h"
#include "PopoverTestData.h"
#include "PopoverWidgetSupport.h"
#include "UsageEngine/ServiceStatusMonitor.h"
#include "UsageEngine/UsageStore.h"

#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace AppUI;
using UsageCore::AccountID;
using UsageCore::MetricID;
using UsageCore::ProviderID;

namespace {

// Adds accounts to the store, model and view that PopoverFixture holds. Tests add their accounts
// before show(), so the first drawing already has them.
struct Fixture : PopoverFixture {
    void addAccount(const QString &id, ProviderID provider, const QString &label, bool withSnapshot = true)
    {
        // setAccounts() takes the whole list, so the present accounts are read first and the new
        // one goes at the end. That keeps the order of the calls, which decides the order of the
        // tabs and which account is shown first.
        UsageEngine::AccountList accounts = store.accounts();
        accounts.append(PopoverTestData::account(id, provider, label));
        store.setAccounts(accounts);
        // The account is in the store before its snapshot is recorded. Without a snapshot it has
        // no readings, which the loading and sign-in tests need.
        if (withSnapshot)
            store.record(PopoverTestData::snapshotFor(AccountID(id), provider));
    }
};

// Searches the whole tree below parent, not just its direct children. A missing widget gives null,
// and callers often use the result straight away, so the warning puts the name in the log before a
// null pointer is followed.
template<typename T>
T *child(QWidget &parent, const QString &name)
{
    T *found = parent.findChild<T *>(name);
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

// A missing widget counts as not shown, so a negated check passes whether the view hides the
// widget or never made it. isVisible() also needs the parents to be visible, so the view must have
// been shown first.
bool shown(QWidget *widget)
{
    return widget && widget->isVisible();
}

} // namespace

class TestPopoverViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void symbolsAreDrawn_data()
    {
        QTest::addColumn<QString>("symbol");
        for (const char *name : {"arrow.clockwise", "pin", "ellipsis.circle", "asterisk", "circle.hexagonpath",
                                 "dollarsign.circle", "exclamationmark.triangle.fill", "clock.arrow.circlepath",
                                 "pause.circle"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void symbolsAreDrawn()
    {
        QFETCH(QString, symbol);
        // A size of 13 points at a pixel ratio of 2 must give an image of 26 by 26 pixels.
        const QImage image = Symbols::image(symbol, 13, Qt::red, 2);
        QVERIFY2(!image.isNull(), qPrintable(symbol));
        QCOMPARE(image.size(), QSize(26, 26));
        // Some pixels are drawn, all of them in the given colour.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Nearly opaque pixels alone are compared, since the soft edges of a shape carry
                // little of the colour and may be rounded.
                if (c.alpha() > 200) {
                    ++drawn;
                    QCOMPARE(c.red(), 255);
                    QCOMPARE(c.green(), 0);
                }
            }
        }
        // An image of the right size that is fully transparent would pass the checks above, so a
        // minimum of drawn pixels is asked for.
        QVERIFY(drawn > 10);
        // An unknown name gives a null image, not an empty picture of the asked size.
        QVERIFY(Symbols::image(QStringLiteral("no.such.symbol"), 13, Qt::red, 1).isNull());
    }

    void gaugeGeometry_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("fill");
        QTest::addColumn<double>("marker");
        // A bar 200 points wide.
        QTest::newRow("0") << 0.0 << 0.0 << -1.0;
        // Values are held between 0 and 1 before they are scaled, and NaN counts as 0. The
        // marker's left edge is 200 times the value less 1, which centres it on its place: 0.5
        // gives 99 and 1.5, held at 1, gives 199.
        QTest::newRow("negative") << -0.5 << 0.0 << -1.0;
        // The fill would be 0.2 points wide, too little to see, so it is raised to 6. The marker
        // has no such minimum: 0.2 - 1 is -0.8.
        QTest::newRow("tiny use is a 6-point pill") << 0.001 << 6.0 << -0.8;
        QTest::newRow("half") << 0.5 << 100.0 << 99.0;
        QTest::newRow("1.5 fills exactly") << 1.5 << 200.0 << 199.0;
        QTest::newRow("NaN") << std::nan("") << 0.0 << -1.0;
    }
    void gaugeGeometry()
    {
        QFETCH(double, value);
        QTEST(GaugeBar::fillWidth(value, 200), "fill");
        QFETCH(double, marker);
        // qFuzzyCompare() compares relative to the size of its arguments. A marker of -1 makes
        // both sides 0, where an exact match is needed; a marker of -0.8 makes them about 0.2,
        // with a little slack for rounding.
        QVERIFY(qFuzzyCompare(1 + GaugeBar::markerOffset(value, 200), 1 + marker));
        // The widget is taller than the bar it is given, by 2 points at the top and 2 at the
        // bottom: 6 becomes 10 and 5 becomes 9.
        GaugeBar six(6);
        GaugeBar five(5);
        // The marker stands 2 points above and below the bar.
        QCOMPARE(six.height(), 10);
        QCOMPARE(five.height(), 9);
        QCOMPARE(GaugeBar::markerHelp(), QStringLiteral("Where an even pace would be by now"));
    }

    void markerMovesByWholePixels_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("looksOther");
        // In a 200-point bar the marker's left edge is 200 * marker - 1.
        QTest::newRow("a tenth of a pixel") << 0.5 << 0.5005 << false;
        // The edge moves from 99.42 to 99.48, and both round to 99. In the next row it goes from
        // 99.48 to 99.52, which rounds to 100, so a smaller step than the first row's changes the
        // picture.
        QTest::newRow("within a pixel, not over its middle") << 0.5021 << 0.5024 << false;
        QTest::newRow("over a pixel's middle") << 0.5024 << 0.5026 << true;
        QTest::newRow("a pixel on") << 0.5 << 0.505 << true;
    }
    void markerMovesByWholePixels()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, looksOther);
        // Paints the gauge into an image of its own size. The white ground gives the pixels
        // outside the bar a known colour, so two images can be compared as a whole.
        const auto drawn = [](GaugeBar &gauge) {
            gauge.resize(200, gauge.sizeHint().height());
            QImage image(gauge.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            gauge.render(&image);
            return image;
        };
        GaugeBar moved(6);
        // The width comes before set() and looks(), because the pixel the marker falls on depends
        // on it.
        moved.resize(200, moved.sizeHint().height());
        moved.set(0.4, std::nullopt, from, UsageCore::Pace::Status::onTrack);
        const QImage before = drawn(moved);
        // looks() stands for the drawn result: it must change exactly when the picture does, which
        // the image comparison below checks independently. If it stayed the same over a visible
        // step, code relying on it would leave an old picture standing.
        const quint64 looks = moved.looks();
        moved.set(0.4, std::nullopt, to, UsageCore::Pace::Status::onTrack);
        QCOMPARE(moved.looks() != looks, looksOther);
        // What it draws now is what a bar given `to` from the start draws.
        GaugeBar fresh(6);
        fresh.set(0.4, std::nullopt, to, UsageCore::Pace::Status::onTrack);
        const QImage after = drawn(moved);
        QCOMPARE(after, drawn(fresh));
        QCOMPARE(after != before, looksOther);
        // The edges are in device pixels. At a ratio of 2 the 2-point marker must be 4 pixels wide
        // wherever it stands, so the two edges may not be rounded to different widths.
        const std::pair<int, int> ratioTwo = GaugeBar::markerEdges(to, 200, 2);
        QCOMPARE(ratioTwo.second - ratioTwo.first, 4);
    }

    void palette()
    {
        using C = Palette::Color;
        using I = UsageEngine::ServiceStatus::Indicator;
        QCOMPARE(Palette::status(I::unknown), C::secondary);
        QCOMPARE(Palette::status(I::maintenance), C::blue);
        QCOMPARE(Palette::status(I::minor), C::yellow);
        // A moderate level and a missing one both keep the normal text colour; the warning colours
        // begin at high.
        QCOMPARE(Palette::value(UsageCore::UsageLevel::moderate), C::primary);
        QCOMPARE(Palette::value(std::nullopt), C::primary);
        QCOMPARE(Palette::value(UsageCore::UsageLevel::high), C::orange);
        QCOMPARE(Palette::value(UsageCore::UsageLevel::critical), C::red);
        QCOMPARE(Palette::marker(std::nullopt), C::primary);
        QCOMPARE(Palette::marker(UsageCore::Pace::Status::onTrack), C::blue);
        QWidget w;
        QPalette light;
        light.setColor(QPalette::Window, Qt::white);
        w.setPalette(light);
        // The same name gives a different red on a light and on a dark window. The widget's own
        // palette decides, so the test needs no system theme.
        QCOMPARE(Palette::resolve(C::red, w), QColor(255, 59, 48));
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        w.setPalette(dark);
        QCOMPARE(Palette::resolve(C::red, w), QColor(255, 69, 58));
        // Secondary fills are the palette's text colour at half opacity,
        // whatever the palette's placeholder colour.
        dark.setColor(QPalette::WindowText, QColor(200, 200, 200));
        // A placeholder colour far from the text colour makes a mix-up visible in the next
        // comparison.
        dark.setColor(QPalette::PlaceholderText, QColor(20, 20, 20));
        w.setPalette(dark);
        QCOMPARE(Palette::resolve(C::secondary, w).rgb(), QColor(200, 200, 200).rgb());
        // Half of 255, rounded up. The colour itself is unchanged, which is why rgb() and alpha()
        // are compared apart.
        QCOMPARE(Palette::resolve(C::secondary, w).alpha(), 128);
        // Secondary text: the text colour toward the background, readable;
        // red text: a lighter red that reads on the dark window.
        const QColor secondaryText = Palette::text(C::secondary, w);
        QVERIFY(Palette::contrast(secondaryText, QColor(30, 30, 30)) >= 4.5);
        // The window text has a lightness of 200, so secondary text must come out darker than that
        // while still keeping the contrast above.
        QVERIFY(secondaryText.lightness() < 200);
        const QColor redText = Palette::text(C::red, w);
        QVERIFY(Palette::contrast(redText, QColor(30, 30, 30)) >= 4.5);
        // The hue has to stay that of the dark window's red, so the contrast is gained through
        // lightness and not by moving to another colour.
        QCOMPARE(redText.hslHue(), QColor(255, 69, 58).hslHue());
    }

    void signInPrompt()
    {
        // No account is added, which is what brings up the prompt in place of tabs, sections and
        // footer.
        Fixture f;
        QList<ProviderID> signIns;
        f.model.onSignIn = [&](ProviderID p) { signIns << p; };
        PopoverView &view = f.show();
        QCOMPARE(view.width(), 340);
        QVERIFY(shown(child<QWidget>(view, "signInPrompt")));
        QVERIFY(!shown(child<QWidget>(view, "accountScrollArea")));
        QVERIFY(!shown(child<QWidget>(view, "accountTabs")));
        QVERIFY(!shown(child<QWidget>(view, "refreshProgress")));
        QVERIFY(!shown(child<QWidget>(view, "popoverFooter")));
        QCOMPARE(child<QLabel>(view, "signInPromptText")->text(), QStringLiteral("Sign in to see your usage."));
        auto *claude = child<QPushButton>(view, "signInClaudeButton");
        auto *chatGPT = child<QPushButton>(view, "signInChatGPTButton");
        QCOMPARE(claude->text(), QStringLiteral("Sign In with Claude\u2026"));
        QCOMPARE(chatGPT->text(), QStringLiteral("Sign In with ChatGPT\u2026"));
        // The ChatGPT button asks for the codex provider. The prompt stays usable after the first
        // click, so both requests arrive in order.
        claude->click();
        chatGPT->click();
        QCOMPARE(signIns, (QList<ProviderID>{ProviderID::claude, ProviderID::codex}));
        WidgetLook::saveGrab(&view, QStringLiteral("popover-sign-in"));

        // An update time alone brings the footer back.
        f.store.setLastRefresh(f.clock.now() - 60);
        // render() brings the widgets up to date at once, with no wait for the event loop. The
        // refresh lies 60 seconds back on the fixture's clock, hence 1m.
        view.render();
        QVERIFY(shown(child<QWidget>(view, "popoverFooter")));
        QCOMPARE(child<QLabel>(view, "footerText")->text(), QStringLiteral("Updated 1m ago"));
    }

    void headerButtons()
    {
        Fixture f;
        int refreshes = 0;
        int detaches = 0;
        QList<QPoint> menus;
        f.model.onRefresh = [&] { ++refreshes; };
        f.model.onDetach = [&] { ++detaches; };
        f.model.onShowMenu = [&](const QPoint &p) { menus << p; };
        PopoverView &view = f.show();
        auto *refresh = child<IconButton>(view, "refreshButton");
        auto *detach = child<IconButton>(view, "detachButton");
        auto *menu = child<IconButton>(view, "menuButton");
        // The symbol's name can be read as a property, so the test need not recognise a picture.
        QCOMPARE(refresh->property("symbol").toString(), QStringLiteral("arrow.clockwise"));
        QCOMPARE(detach->property("symbol").toString(), QStringLiteral("pin"));
        QCOMPARE(menu->property("symbol").toString(), QStringLiteral("ellipsis.circle"));
        QCOMPARE(refresh->accessibleName(), QStringLiteral("Refresh Now (Ctrl+R)"));
        QCOMPARE(detach->toolTip(), QStringLiteral("Keep Open in a Window"));
        QCOMPARE(menu->accessibleName(), QStringLiteral("Menu"));
        QCOMPARE(refresh->size(), QSize(22, 22));
        // A click in a corner of the 22-point square counts.
        QTest::mouseClick(refresh, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(refreshes, 1);
        detach->click();
        QCOMPARE(detaches, 1);
        menu->click();
        // The count alone is checked, since the point depends on where the window stands on the
        // screen.
        QCOMPARE(menus.size(), 1);

        // The detach button is gone while detached and back afterwards.
        f.model.setDetached(true);
        // The button follows the model's signal directly: there is no render() and no wait between
        // the setter and this check.
        QVERIFY(!detach->isVisible());
        f.model.setDetached(false);
        QVERIFY(detach->isVisible());

        // Ctrl+R does what the refresh button does.
        view.activateWindow();
        // A shortcut needs an active window, which some test environments never grant. The
        // shortcut is then left untested rather than failing the test.
        if (QTest::qWaitForWindowActive(&view, 1000)) {
            // The key goes to the view, not to the button. One click came before, so the count
            // goes from 1 to 2.
            QTest::keyClick(&view, Qt::Key_R, Qt::ControlModifier);
            QCOMPARE(refreshes, 2);
        }
    }

    void oneAccountInCards()
    {
        Fixture f;
        f.addAccount(QStringLiteral("a"), ProviderID::claude, QStringLiteral("ada@example.com"));
        PopoverView &view = f.show();
        QVERIFY(!shown(child<QWidget>(view, "signInPrompt")));
        // One account needs no choice, so the tabs and their divider stay away.
        QVERIFY(!shown(child<QWidget>(view, "accountTabs")));
        QVERIFY(!shown(child<QWidget>(view, "tabsDivider")));
        QCOMPARE(child<QLabel>(view, "sectionTitle")->text(), QStringLiteral("Claude"));
        QCOMPARE(child<SymbolLabel>(view, "sectionSymbol")->property("symbol").toString(), QStringLiteral("asterisk"));
        QCOMPARE(child<QLabel>(view, "planBadge")->text(), QStringLiteral("Max 5x"));
        QCOMPARE(child<FitLabel>(view, "sectionSubtitle")->text(), QStringLiteral("ada@example.com"));
        QVERIFY(!shown(child<QWidget>(view, "loadingLine")));
        // This looks by type, as any banner at all would be wrong for an account with fresh
        // readings.
        QVERIFY(!view.findChild<BannerView *>());

        auto *session = child<MetricCardView>(view, "metricCard_claude.session");
        QVERIFY(session);
        QCOMPARE(session->findChild<FitLabel *>("cardTitle")->text(), QStringLiteral("5-hour"));
        QCOMPARE(session->findChild<FitLabel *>("cardValue")->text(), QStringLiteral("37%"));
        // What is left is 100 less the 37 percent used.
        QCOMPARE(session->findChild<QLabel *>("cardRemaining")->text(), QStringLiteral("63% left"));
        QCOMPARE(session->findChild<QLabel *>("cardReset")->text(), QStringLiteral("Resets in 2h 9m"));
        // The rest of the tooltip is left open, and the test compares just the part up to the
        // separator.
        QVERIFY(session->findChild<QLabel *>("cardReset")->toolTip().startsWith(QStringLiteral("Resets in 2h 9m \u00B7 ")));
        QCOMPARE(session->findChild<QLabel *>("cardPace")->text(), QStringLiteral("Under pace"));
        // The card shows the short verdict and keeps the forecast for the tooltip.
        QCOMPARE(session->findChild<QLabel *>("cardPace")->toolTip(), QStringLiteral("Under pace \u00B7 about 65% at reset"));
        QVERIFY(session->findChild<GaugeBar *>("cardGauge")->marker().has_value());

        // Four percent cards in a two-column grid, the money card under it.
        QVERIFY(shown(child<QWidget>(view, "cardGrid")));
        auto *weekly = child<MetricCardView>(view, "metricCard_claude.weekly");
        auto *opus = child<MetricCardView>(view, "metricCard_claude.weekly.model:opus");
        // Cards fill the grid row by row: session and weekly share the first row, and opus starts
        // the second one under session.
        QCOMPARE(weekly->y(), session->y());
        QVERIFY(weekly->x() > session->x());
        QCOMPARE(opus->x(), session->x());
        QVERIFY(opus->y() > session->y());
        auto *money = child<MoneyCardView>(view, "moneyCard_claude.extra");
        QCOMPARE(money->findChild<QLabel *>("cardValue")->text(), QStringLiteral("$12.40 of $50.00"));
        QCOMPARE(money->findChild<QLabel *>("cardTitle")->text(), QStringLiteral("Extra usage"));
        // The money gauge has no pace to mark, unlike the session's.
        QVERIFY(!money->findChild<GaugeBar *>("cardGauge")->marker().has_value());
        // The money card covers both columns and the gap between them, so it is wider than two
        // single cards together.
        QVERIFY(money->width() > 2 * session->width());

        QCOMPARE(child<QLabel>(view, "footerText")->text(), QStringLiteral("Updated 5m ago"));
        // The account area has an upper limit of 680 in cards and, as the next layout's test
        // checks, 520 in the list.
        QVERIFY(view.findChild<QScrollArea *>("accountScrollArea")->height() <= 680);
        WidgetLook::saveGrab(&view, QStringLiteral("popover-cards"));
    }

    // A limit the provider named itself: the card's caption is that name, without
    // the provider's name or the separator that followed it.
    void namedLimitCaption()
    {
        Fixture f;
        f.addAccount(QStringLiteral("x"), ProviderID::codex, QStringLiteral("bo@example.com"));
        // A second snapshot for the account that addAccount() already gave one. It starts from the
        // same readings and adds one under a metric id built from the limit's name.
        UsageCore::UsageSnapshot snapshot = PopoverTestData::snapshotFor(AccountID(QStringLiteral("x")), ProviderID::codex);
        UsageCore::MetricReading named;
        named.metric = UsageCore::MetricID::codexLimit(QStringLiteral("GPT-5.1-Codex-Mini"));
        named.value = UsageCore::UsageWindow{12, std::nullopt, std::nullopt};
        named.displayName = QStringLiteral("GPT-5.1-Codex-Mini");
        // The reading takes the snapshot's time, so it is no older than those around it.
        named.fetchedAt = snapshot.fetchedAt;
        snapshot.readings.insert(named.metric, named);
        f.store.record(snapshot);
        PopoverView &view = f.show();
        // The card's object name is a fixed prefix and the metric's raw id, so the test takes the
        // id from the reading instead of writing it out.
        auto *card = child<MetricCardView>(view, QStringLiteral("metricCard_") + named.metric.rawValue);
        QVERIFY(card);
        QCOMPARE(card->findChild<FitLabel *>("cardTitle")->text(), QStringLiteral("GPT-5.1-Codex-Mini"));
    }

    void listLayoutAndUpdatesInPlace()
    {
        Fixture f;
        f.addAccount(QStringLiteral("a"), ProviderID::claude, QStringLiteral("ada@example.com"));
        PopoverView &view = f.show();
        // The layout changes while the view is on screen, so the cards already made have to be
        // replaced.
        f.model.setLayout(UsageEngine::PopoverLayout::list);
        // Lets the event loop run, so that the rows are there and the old cards are gone from the
        // widget tree before findChild() looks for them.
        QTest::qWait(1);
        QCoreApplication::processEvents();
        QVERIFY(!view.findChild<MetricCardView *>());
        auto *row = child<MetricRowView>(view, "metricRow_claude.session");
        QVERIFY(row);
        // A row gives the provider's name with the limit, where the card for the same metric says
        // just "5-hour".
        QCOMPARE(row->findChild<QLabel *>("rowTitle")->text(), QStringLiteral("Claude 5-hour"));
        QCOMPARE(row->findChild<QLabel *>("rowValue")->text(), QStringLiteral("37%"));
        QVERIFY(child<MetricRowView>(view, "metricRow_claude.extra"));
        QVERIFY(view.findChild<QScrollArea *>("accountScrollArea")->height() <= 520);
        WidgetLook::saveGrab(&view, QStringLiteral("popover-list"));

        // A new snapshot updates the same row widget.
        UsageCore::UsageSnapshot next = PopoverTestData::snapshotFor(AccountID("a"), ProviderID::claude);
        // windowIf() points into the copied snapshot, so the store sees the new value when
        // record() is called and not before.
        next.readings[MetricID::claudeSession()].value.windowIf()->usedPercent = 93;
        f.store.record(next);
        QTRY_COMPARE(row->findChild<QLabel *>("rowValue")->text(), QStringLiteral("93%"));
        // Both the pointer and the text must fit: a rebuilt row would show 93% too, but it would
        // be another widget.
        QCOMPARE(view.findChild<MetricRowView *>("metricRow_claude.session"), row);
        // Critical: in the shade of red that reads.
        const QColor red = Palette::text(Palette::Color::red, *row);
        QCOMPARE(row->findChild<QLabel *>("rowValue")->palette().color(QPalette::WindowText), red);
    }

    void staleReadingsAreDimmed()
    {
        Fixture f;
        f.addAccount(QStringLiteral("a"), ProviderID::claude, QStringLiteral("ada"));
        // The readings stay in the store and are marked as old, so the card is still found below,
        // drawn dimmed.
        f.store.markStale(AccountID("a"));
        PopoverView &view = f.show();
        auto *card = child<MetricCardView>(view, "metricCard_claude.session");
        QVERIFY(isStaleDimmed(card));
        auto *banner = view.findChild<BannerView *>();
        QVERIFY(banner);
        QCOMPARE(banner->findChild<QLabel *>("bannerMessage")->text(), QStringLiteral("Showing data from 5m ago."));
        QCOMPARE(banner->findChild<SymbolLabel *>("bannerSymbol")->property("symbol").toString(),
                 QStringLiteral("clock.arrow.circlepath"));
        // The button exists in this banner too but stays hidden, as old data alone does not call
        // for a new sign-in.
        QVERIFY(!banner->findChild<QPushButton *>("signInAgainButton")->isVisible());
        WidgetLook::saveGrab(&view, QStringLiteral("popover-stale"));
    }

    // More tabs than the popover's width: the ordinary wheel scrolls the
    // strip, and a selected tab is brought into view.
    void overflowingTabs()
    {
        Fixture f;
        // Six long addresses, given to the two providers in turn. With three accounts each, no tab
        // can use the short provider name, which helps the strip to overflow.
        const QStringList names{"ada.lovelace@example.com", "charles.babbage@example.org", "grace.hopper@example.net",
                                "alan.turing@example.com", "edsger.dijkstra@example.org", "barbara.liskov@example.net"};
        for (int i = 0; i < names.size(); ++i)
            f.addAccount(QStringLiteral("acc%1").arg(i), i % 2 ? ProviderID::codex : ProviderID::claude, names[i]);
        PopoverView &view = f.show();
        // Tab positions mean something once the window has been laid out on screen, and the scroll
        // bar's range may follow later still.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *tabs = child<AccountTabs>(view, "accountTabs");
        QScrollBar *bar = tabs->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        // Tests whether the whole tab lies inside the viewport. Its position is mapped to viewport
        // coordinates, because its own geometry does not follow the scrolling.
        const auto inView = [tabs](const AccountID &id) {
            QWidget *tab = tabs->tab(id);
            const QRect area(tab->mapTo(tabs->viewport(), QPoint(0, 0)), tab->size());
            return tabs->viewport()->rect().contains(area);
        };
        QVERIFY(inView(AccountID("acc0")));
        QVERIFY(!inView(AccountID("acc5")));

        // The vertical wheel, as it reaches the strip under the pointer.
        const QPoint at = tabs->viewport()->rect().center();
        // One notch of an ordinary wheel: an angle of 120 with the minus sign for down, and no
        // pixel distance. The strip has to turn this vertical movement into a horizontal one.
        QWheelEvent down(at, tabs->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs->viewport(), &down);
        QVERIFY(bar->value() > 0);
        // The upward notch is compared with this position and not with 0, so the test does not
        // depend on how far a notch scrolls.
        const int scrolled = bar->value();
        QWheelEvent up(at, tabs->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs->viewport(), &up);
        QVERIFY(bar->value() < scrolled);

        // The last account chosen elsewhere (a notification, the menu): its
        // tab comes into view; a redraw leaves the strip where it is.
        f.model.setSelectedAccount(AccountID("acc5"));
        view.render();
        QTRY_VERIFY(inView(AccountID("acc5")));
        QVERIFY(tabs->tab(AccountID("acc5"))->isSelected());
        WidgetLook::saveGrab(&view, QStringLiteral("popover-tabs-overflow"));
        // The pause lets any scrolling still under way finish. Otherwise it could undo setValue(0)
        // and look like a fault of the redraw.
        QTest::qWait(20);
        bar->setValue(0);
        view.render();
        QTest::qWait(20);
        // The selection is still acc5, out of view again. A redraw must not pull the strip back to
        // it, or a user could not scroll while the popover updates.
        QCOMPARE(bar->value(), 0);

        // A tab clicked at the edge is scrolled fully into view.
        bar->setValue(0);
        AccountTab *partly = nullptr;
        for (AccountTab *tab : tabs->tabs()) {
            const QRect area(tab->mapTo(tabs->viewport(), QPoint(0, 0)), tab->size());
            // Looks for the tab cut by the edge: it touches the viewport but is not contained in
            // it. A tab wholly out of view would not do, as nobody could click it.
            if (!tabs->viewport()->rect().contains(area) && tabs->viewport()->rect().intersects(area)) {
                partly = tab;
                break;
            }
        }
        // Fails here if the widths happen to leave no tab cut, before the pointer is used.
        QVERIFY(partly);
        partly->click();
        QTRY_VERIFY(tabs->viewport()->rect().contains(
            QRect(partly->mapTo(tabs->viewport(), QPoint(0, 0)), partly->size())));
    }

    void tabsAndSignInAgain()
    {
        Fixture f;
        QList<ProviderID> signIns;
        f.model.onSignIn = [&](ProviderID p) { signIns << p; };
        QList<std::pair<ProviderID, AccountID>> signInsAgain;
        f.model.onSignInAgain = [&](ProviderID p, const AccountID &a) { signInsAgain.append({p, a}); };
        f.addAccount(QStringLiteral("x1"), ProviderID::codex, QStringLiteral("ada@example.com"));
        f.addAccount(QStringLiteral("c"), ProviderID::claude, QStringLiteral("team@example.com"));
        // This account has no snapshot, so its section will hold a banner and no rows.
        f.addAccount(QStringLiteral("x2"), ProviderID::codex, QStringLiteral("bob@example.org"), false);
        f.store.setState(UsageEngine::AccountState::needsReauth(QStringLiteral("Your sign-in expired.")), AccountID("x2"));
        PopoverView &view = f.show();
        auto *tabs = child<AccountTabs>(view, "accountTabs");
        QVERIFY(tabs->isVisible());
        QVERIFY(shown(child<QWidget>(view, "tabsDivider")));
        QStringList labels;
        for (AccountTab *tab : tabs->tabs())
            labels << tab->label();
        // The two codex accounts need telling apart and take the part of the address before the @.
        // The single Claude account goes by its provider's name.
        QCOMPARE(labels, (QStringList{"ada", "Claude", "bob"}));
        // The first account is shown; the one needing a sign-in has a dot.
        QVERIFY(tabs->tab(AccountID("x1"))->isSelected());
        // The dot is for accounts out of sight. Once x2 is selected below, its banner says the
        // same and the dot goes.
        QVERIFY(tabs->tab(AccountID("x2"))->showsAttentionDot());
        QCOMPARE(tabs->tab(AccountID("c"))->property("symbol").toString(), QStringLiteral("asterisk"));
        QCOMPARE(tabs->tab(AccountID("x1"))->toolTip(), QStringLiteral("ada@example.com"));
        WidgetLook::saveGrab(&view, QStringLiteral("popover-tabs"));

        tabs->tab(AccountID("x2"))->click();
        QCOMPARE(f.model.selectedAccount(), AccountID("x2"));
        QVERIFY(tabs->tab(AccountID("x2"))->isSelected());
        QVERIFY(!tabs->tab(AccountID("x2"))->showsAttentionDot());
        auto *section = child<AccountSectionView>(view, "accountSection_x2");
        QVERIFY(section->isVisible());
        // The section of the account left behind is kept and hidden, not deleted, which is why
        // child() still finds it.
        QVERIFY(!child<AccountSectionView>(view, "accountSection_x1")->isVisible());
        auto *banner = section->findChild<BannerView *>();
        QCOMPARE(banner->findChild<QLabel *>("bannerMessage")->text(), QStringLiteral("Your sign-in expired."));
        // A banner without rows: no loading line.
        QVERIFY(!section->findChild<QWidget *>("loadingLine")->isVisible());
        auto *again = banner->findChild<QPushButton *>("signInAgainButton");
        QVERIFY(again->isVisible());
        QCOMPARE(again->text(), QStringLiteral("Sign In Again\u2026"));
        again->click();
        // The banner renews the account it stands in, not any of its provider.
        QCOMPARE(signInsAgain, (QList<std::pair<ProviderID, AccountID>>{{ProviderID::codex, AccountID("x2")}}));
        // Renewing has its own callback with the account in it; the plain sign-in must not fire as
        // well.
        QVERIFY(signIns.isEmpty());
        WidgetLook::saveGrab(&view, QStringLiteral("popover-sign-in-again"));

        // The selected account signed out: the first is shown, the wish stays.
        f.store.setAccounts(f.store.accounts().mid(0, 2));
        view.render();
        QVERIFY(tabs->tab(AccountID("x1"))->isSelected());
        // The tab of the removed account is gone, so tab() gives null for it. The selection still
        // names x2, so that account would be shown again if it came back.
        QVERIFY(!tabs->tab(AccountID("x2")));
        QCOMPARE(f.model.selectedAccount(), AccountID("x2"));
    }

    void loadingAndProgress()
    {
        Fixture f;
        // No snapshot and a refresh under way: nothing to show yet, so the loading line appears
        // together with the progress sign.
        f.addAccount(QStringLiteral("a"), ProviderID::codex, QStringLiteral("ada"), false);
        f.store.setState(UsageEngine::AccountState::refreshing(), AccountID("a"));
        PopoverView &view = f.show();
        QVERIFY(shown(child<QWidget>(view, "loadingLine")));
        QVERIFY(shown(child<QWidget>(view, "refreshProgress")));
        QCOMPARE(child<SymbolLabel>(view, "sectionSymbol")->property("symbol").toString(),
                 QStringLiteral("circle.hexagonpath"));
        QCOMPARE(child<QLabel>(view, "sectionTitle")->text(), QStringLiteral("ChatGPT \u00B7 Codex"));
        // The plan comes with the snapshot, so there is no badge until record() below delivers
        // one.
        QVERIFY(!shown(child<QWidget>(view, "planBadge")));
        f.store.record(PopoverTestData::snapshotFor(AccountID("a"), ProviderID::codex));
        // The wait covers the redraw after record(). The checks that follow need no wait of their
        // own, as they look at the same redraw.
        QTRY_VERIFY(!child<QWidget>(view, "loadingLine")->isVisible());
        QVERIFY(!child<QWidget>(view, "refreshProgress")->isVisible());
        QCOMPARE(child<QLabel>(view, "planBadge")->text(), QStringLiteral("Plus"));
    }

    void statusLinesInTheFooter()
    {
        // Answers come from canned data, so no network is needed. The client, monitor, store,
        // model and view are declared in the order they depend on each other, so each outlives
        // what uses it.
        CannedStatusClient http;
        UsageEngine::ServiceStatusMonitor monitor(&http);
        UsageEngine::UsageStore store({PopoverTestData::account("x", ProviderID::codex, "x"),
                                       PopoverTestData::account("c", ProviderID::claude, "c")});
        PopoverModel model(&store, &monitor);
        PopoverView view(&model);
        QList<QUrl> opened;
        // Replacing openUrl records the address and keeps the click from opening a browser.
        view.openUrl = [&](const QUrl &url) { opened << url; };
        view.show();
        // waitFor() runs the event loop until the coroutine has finished, so the statuses are in
        // the monitor afterwards.
        QCoro::waitFor(monitor.refresh({UsageEngine::StatusPage::claude, UsageEngine::StatusPage::openAI}));
        QTRY_VERIFY(view.findChild<QAbstractButton *>("statusLine_openAI"));
        auto *claude = view.findChild<QAbstractButton *>("statusLine_claude");
        auto *openAI = view.findChild<QAbstractButton *>("statusLine_openAI");
        QCOMPARE(claude->text(), QStringLiteral("Claude: All Systems Operational"));
        QCOMPARE(openAI->text(), QStringLiteral("OpenAI: Partial Outage"));
        QCOMPARE(openAI->property("indicator").toString(), QStringLiteral("major"));
        QCOMPARE(openAI->toolTip(), QStringLiteral("Open OpenAI status page"));
        // Claude stands above OpenAI although the codex account comes first in the store, so the
        // lines do not follow the order of the accounts.
        QVERIFY(claude->y() < openAI->y());
        openAI->click();
        QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("https://status.openai.com"))}));
        QVERIFY(view.findChild<QWidget *>("popoverFooter")->isVisible());
        WidgetLook::saveGrab(&view, QStringLiteral("popover-status"));
    }

    // Service statuses that came while the view was hidden show as soon as
    // it is shown again.
    void statusesThatCameWhileHiddenShowOnShowing()
    {
        CannedStatusClient http;
        UsageEngine::ServiceStatusMonitor monitor(&http);
        UsageEngine::UsageStore store({PopoverTestData::account("c", ProviderID::claude, "c")});
        PopoverModel model(&store, &monitor);
        PopoverView view(&model);
        view.show();
        view.hide();
        QCoro::waitFor(monitor.refresh({UsageEngine::StatusPage::claude}));
        // The status has arrived in the monitor, so a line missing in the next check is due to the
        // hidden view and not to a failed fetch.
        QCOMPARE(monitor.statuses().size(), 1);
        QVERIFY(!view.findChild<QAbstractButton *>("statusLine_claude"));
        view.show();
        // Looked up directly after show() without a wait: the view has to redraw as part of being
        // shown, or an old footer would flash up first.
        auto *claude = view.findChild<QAbstractButton *>("statusLine_claude");
        QVERIFY(claude && claude->isVisible());
        QCOMPARE(claude->text(), QStringLiteral("Claude: All Systems Operational"));
    }

    void timerRunsOnlyWhileShown()
    {
        Fixture f;
        f.model.setClock(nullptr);
        // The view is made by hand because the test needs to see it before it is first shown.
        f.view = std::make_unique<PopoverView>(&f.model);
        QVERIFY(!f.view->redrawTimer().isActive());
        f.view->show();
        QVERIFY(f.view->redrawTimer().isActive());
        // Half a minute between redraws is often enough for texts that count in whole minutes. The
        // timer stops on hiding, so a closed popover does no work.
        QCOMPARE(f.view->redrawTimer().interval(), 30'000);
        f.view->hide();
        QVERIFY(!f.view->redrawTimer().isActive());
    }

    void realTimeAges()
    {
        // The footer counts from the real current time: a snapshot recorded
        // "now" reads "<1m ago", never "now ago".
        Fixture f;
        f.model.setClock(nullptr);
        // The refresh lies 2 seconds in the future, so the age is slightly negative. It must still
        // read as less than a minute, not as a time to come.
        f.store.setLastRefresh(double(QDateTime::currentSecsSinceEpoch()) + 2);
        PopoverView &view = f.show();
        QCOMPARE(child<QLabel>(view, "footerText")->text(), QStringLiteral("Updated <1m ago"));
    }

    void resetAndPaceLines()
    {
        ResetPaceBlock block;
        block.show();
        block.setTexts(QStringLiteral("Resets in 2h 9m \u00B7 1:20 PM"), QStringLiteral("On pace"), Palette::Color::secondary);
        // The height follows from the width and the texts, so the block is sized again after new
        // texts before its labels are looked at.
        block.resize(312, block.heightForWidth(312));
        QVERIFY(block.isSideBySide());
        QCOMPARE(block.resetLabel()->x(), 0);
        // QRect::right() is the last pixel inside, so 311 means the pace text touches the right
        // edge of a block 312 wide.
        QCOMPARE(block.paceLabel()->geometry().right(), 311);
        const int oneLine = block.heightForWidth(312);
        block.setTexts(QStringLiteral("Resets in 3d 3h \u00B7 Thu, Mar 6 3:06 PM and more words"),
                       QStringLiteral("Ahead of pace \u00B7 runs out in 2h 40m"), Palette::Color::red);
        block.resize(312, block.heightForWidth(312));
        // The two texts no longer fit next to each other, so the pace moves to a line of its own,
        // at the left and one point below the reset line.
        QVERIFY(!block.isSideBySide());
        QVERIFY(block.heightForWidth(312) > oneLine);
        QCOMPARE(block.paceLabel()->x(), 0);
        QCOMPARE(block.paceLabel()->y(), block.resetLabel()->height() + 1);
        // Neither line is cut.
        QCOMPARE(block.paceLabel()->width(), block.paceLabel()->sizeHint().width());
    }

    void cardValueShrinksBeforeEliding()
    {
        FitLabel label;
        label.setFont(QFont(QStringLiteral("DejaVu Sans"), 26));
        label.setMinimumScale(0.7);
        label.setText(QStringLiteral("1234%"));
        const int full = label.sizeHint().width();
        // At 80 percent of the full width the font can shrink to fit, since that is above the
        // minimum scale of 0.7. At 40 percent even the smallest font is too wide, and the text is
        // cut with an ellipsis.
        label.resize(int(full * 0.8), label.sizeHint().height());
        QCOMPARE(label.shownText(), QStringLiteral("1234%"));
        label.resize(int(full * 0.4), label.sizeHint().height());
        QVERIFY(label.shownText().endsWith(QStringLiteral("\u2026")));
    }
};

// Widgets need a full QApplication, so this uses QTEST_MAIN and, unlike the model's tests, needs a
// platform to show windows on.
QTEST_MAIN(TestPopoverViews)
#include "tst_PopoverViews.moc"
