// German texts come from the application library's resources.
// test-libs: App

#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Popover/PopoverView.h"
#include "AppUI/Widgets/BusyIndicator.h"
#include "AppUI/Widgets/PaintCache.h"
#include "AppUI/Widgets/WindowPutBack.h"
#include "PopoverTestData.h"
#include "PopoverWidgetSupport.h"
#include "UsageCore/Clock.h"
#include "UsageEngine/UsageStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>

using AppUI::PopoverController;
using AppUI::PopoverModel;
using UsageCore::AccountID;
using UsageCore::ProviderID;

namespace {

// Gives most tests one account, a model over the store and a controller over the model. Both later
// members take a pointer to the one before, so the declaration order matters: members are
// destroyed in reverse, and the controller goes before the model and the store it reads.
struct Fixture {
    UsageEngine::UsageStore store{{PopoverTestData::account("a", ProviderID::claude, "ada")}};
    PopoverModel model{&store, nullptr};
    PopoverController controller;
    // The controller's steady clock, moved by hand. A test that adds 299 or 300 here tells apart
    // two waits of one millisecond's difference, which real sleeping could not do reliably.
    qint64 ms = 1000;
    // Counts calls of onOpen. Detaching counts as an opening too: detachAndReattach expects 2
    // after one popover open and one click on the pin.
    int opens = 0;

    // With data false the account exists but has no snapshot, so a test can open the popover small
    // and record the readings while it is shown.
    explicit Fixture(PopoverController::WindowKind kind = PopoverController::WindowKind::popup, bool data = true)
        : controller(&model, kind)
    {
        if (data)
            store.record(PopoverTestData::snapshotFor(AccountID("a"), ProviderID::claude));
        // Both callbacks hold the address of this fixture, so it has to stay where it was built: a
        // copy or a moved fixture would leave them counting and reading time in the old one.
        controller.steadyMilliseconds = [this] { return ms; };
        controller.onOpen = [this] { ++opens; };
    }
    // The controller hands out its window before the first open too (popupWindow() examines it
    // hidden). A test about when the widget comes to exist must therefore not call this before it
    // has counted.
    QWidget *popup() const { return controller.popupWindow(); }
    // Asks isVisible(), which is also false when a parent is hidden, so the answer means something
    // only while the popover is open. The scroll area is found by object name and not checked for
    // null: renaming it in the view crashes here.
    bool scrollBarShown() const
    {
        return controller.popupView()
            ->findChild<QScrollArea *>(QStringLiteral("accountScrollArea"))
            ->verticalScrollBar()
            ->isVisible();
    }
};

// A 24 x 24 tray item at the top of the screen. Its first free row below is y = 24, and its middle
// lies at x = 612, the two numbers popupWindow() works from.
const QRect topAnchor(600, 0, 24, 24);

// Counts, in one window, the layouts asked to run again and the widgets
// made or dropped.
class RebuildCounter final : public QObject {
public:
    // Does not install itself: the test puts it on the application just before the open it
    // measures and takes it off right after, so that earlier opens and the closing do not count.
    explicit RebuildCounter(QWidget *window)
        : m_window(window)
    {
    }
    int layoutRequests = 0;
    int widgetsMadeOrDropped = 0;

protected:
    // As a filter on the application it sees the events of objects in other windows too, and those
    // of objects that are no widgets, so it first narrows them down to the watched window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        // isAncestorOf() is false for the window itself, hence the separate comparison: without
        // it, a layout request to the window or a child added directly to it would be left
        // uncounted or not by chance.
        if (!widget || (widget != m_window && !m_window->isAncestorOf(widget)))
            return false;
        // A layout that has become invalid posts this event to its widget, so a count of zero
        // means that no layout in the window was asked to work again.
        if (event->type() == QEvent::LayoutRequest)
            ++layoutRequests;
        // The event goes to the parent, and layouts, timers and other plain objects cause it as
        // well. isWidgetType() is a question to QObject, so it can be put to a child still being
        // constructed or already partly destroyed, where a cast to QWidget could not be relied on.
        if ((event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ++widgetsMadeOrDropped;
        // False lets the event go on to its receiver, so counting changes nothing in what is
        // counted.
        return false;
    }

private:
    // Not owned. The window has to outlive the time the filter is installed, as the filter asks it
    // about each widget event.
    QWidget *m_window;
};


// Counts the texts Qt's labels draw through their style.
class TextCountingStyle final : public QProxyStyle {
public:
    // Texts drawn since the test last set this to zero. One label that draws its text once adds
    // one.
    int texts = 0;
    // Counts, then passes the call on to the wrapped style, so the labels still look as they would
    // without the counter. A label that puts back kept pixels does not come through here, which is
    // what the test makes use of.
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole role) const override
    {
        // QStyle declares the method const, so the counter is reached through a cast. That is
        // allowed because the test creates the style as a non-const object.
        ++const_cast<TextCountingStyle *>(this)->texts;
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
    }
};

// Signed-in accounts (three, or more when asked: then the tab strip
// cuts tabs off) in the cards layout, at a set time.
struct ThreeAccounts {
    UsageEngine::UsageStore store{{PopoverTestData::account("a", ProviderID::claude, "ada@example.com"),
                                   PopoverTestData::account("b", ProviderID::codex, "bea@example.com"),
                                   PopoverTestData::account("c", ProviderID::claude, "cy@example.com")}};
    // Ninety seconds after the fetch, set by hand, so the age shown depends on no real time.
    // Declared before the model, which is given its address and would otherwise outlive it.
    UsageCore::ManualClock clock{PopoverTestData::fetchedAt() + 90};
    PopoverModel model{&store, nullptr};

    // The extra accounts get the ids m0, m1 and so on, with the providers taking turns: m0 is
    // claude, m1 is codex. They follow a, b and c, so with more = 7 there are ten accounts, index
    // 3 is m0 and the last is m6.
    explicit ThreeAccounts(int more = 0)
    {
        UsageEngine::AccountList accounts = store.accounts();
        for (int i = 0; i < more; ++i) {
            accounts.append(PopoverTestData::account(QStringLiteral("m%1").arg(i),
                                                     i % 2 ? ProviderID::codex : ProviderID::claude,
                                                     QStringLiteral("someone.%1@example.com").arg(i)));
        }
        store.setAccounts(accounts);
        // Runs over the store's list after setAccounts(), so the added accounts get a snapshot as
        // well as the first three.
        for (const UsageEngine::Account &account : store.accounts())
            store.record(PopoverTestData::snapshotFor(account.id, account.provider));
        store.setLastRefresh(PopoverTestData::fetchedAt());
        // The model is given a pointer, not a time: a later clock.advance() changes what its next
        // render shows without another call here.
        model.setClock(&clock);
        model.setLayout(UsageEngine::PopoverLayout::cards);
    }
};

// Five signed-in accounts with long names (one with a nickname), cards layout.
struct FiveLongNames {
    // The names are far longer than a popover 340 pixels wide has room for in one tab or line, and
    // five accounts fill the tab strip. The tests with little room and with put-back pictures use
    // this set for that reason.
    UsageEngine::UsageStore store{{
        PopoverTestData::account("a", ProviderID::claude, "alexandra.konstantinopoulou@research-laboratory.example.com"),
        PopoverTestData::account("b", ProviderID::codex, "bartholomew.featherstonehaugh@example.org"),
        PopoverTestData::account("c", ProviderID::claude, "cy@example.com", QStringLiteral("Company workspace, shared")),
        PopoverTestData::account("d", ProviderID::codex, "dorothea.wolkenstein-rodenegg@example.net"),
        PopoverTestData::account("e", ProviderID::claude, "eve.ekwueme-oyelaran@example.com"),
    }};
    UsageCore::ManualClock clock{PopoverTestData::fetchedAt() + 90};
    PopoverModel model{&store, nullptr};

    FiveLongNames()
    {
        // Every account has readings, so whichever one a test selects shows a full section, tall
        // enough to need scrolling in 300 pixels.
        for (const UsageEngine::Account &account : store.accounts())
            store.record(PopoverTestData::snapshotFor(account.id, account.provider));
        store.setLastRefresh(PopoverTestData::fetchedAt());
        model.setClock(&clock);
        model.setLayout(UsageEngine::PopoverLayout::cards);
    }
};

// The text lines shown in the popover's account area.
QList<QWidget *> accountLines(AppUI::PopoverView *view)
{
    // Starts from the widget inside the scroll area, so the texts of the header and the footer are
    // not among the lines.
    QWidget *content = view->findChild<QScrollArea *>(QStringLiteral("accountScrollArea"))->widget();
    QList<QWidget *> lines;
    for (QWidget *child : content->findChildren<QWidget *>()) {
        // isVisibleTo(content) leaves out what is hidden below the content, such as sections of
        // accounts not shown, but does not depend on the window being open. Widgets that have
        // child widgets are containers and are skipped, since their height says nothing about one
        // line of text.
        if (!child->isVisibleTo(content) || !child->findChildren<QWidget *>().isEmpty())
            continue;
        // The second kind is matched by class name, so no header is needed for it. If that class
        // is renamed or moved to another namespace the match fails without an error, and its lines
        // drop out of the checks.
        if (qobject_cast<QLabel *>(child) || child->inherits("AppUI::FitLabel"))
            lines.append(child);
    }
    return lines;
}

// Those of them drawn lower than their text, as "name: height of height".
QStringList squeezedLines(AppUI::PopoverView *view)
{
    QStringList squeezed;
    for (QWidget *line : accountLines(view)) {
        // A line of height 12 whose size hint asks for 17 is reported as "name: 12 of 17". Widths
        // are not looked at. Returning texts rather than a yes or no lets a comparison with an
        // empty list name the squeezed lines when it fails.
        if (line->height() < line->sizeHint().height())
            squeezed.append(QStringLiteral("%1: %2 of %3").arg(line->objectName()).arg(line->height()).arg(line->sizeHint().height()));
    }
    return squeezed;
}

// Counts the paint events the child widgets of one window get.
class ChildPaints final : public QObject {
public:
    // Installs itself on the application, so counting runs from construction to destruction. A
    // test creates it after the opens that prepare the popover, and so counts just the open it is
    // about.
    explicit ChildPaints(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    // Ends the counting together with the scope, also when a failed check returns early from the
    // test.
    ~ChildPaints() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window is left out on purpose: it may paint itself when a whole picture is put back,
        // while its children must not. isWidgetType() comes first because the cast behind it is
        // unchecked, and window() keeps out children of other windows, such as a second popover.
        if (event->type() == QEvent::Paint && watched->isWidgetType() && watched != m_window
            && static_cast<QWidget *>(watched)->window() == m_window)
            ++count;
        return false;
    }

private:
    QWidget *m_window;
};

// Opens the popover and waits until it is on screen.
bool openAndWait(PopoverController &controller)
{
    // This is a toggle, so the popover has to be closed when the helper is called: on an open one
    // it would close it, and the wait below would then fail.
    controller.toggle(topAnchor);
    if (!QTest::qWaitForWindowExposed(controller.popupWindow()))
        return false;
    // Exposed means the window system shows the window, not that painting is over. These 50 ms let
    // the event loop run, so queued renders and repaints are done before a test counts or takes a
    // picture.
    QTest::qWait(50);
    return true;
}

// The popover's pixels as the X server has them. A turning busy mark is
// blanked: it turns by the wall clock, so two pictures of the same popover
// catch it at different angles.
QImage onScreen(PopoverController &controller)
{
    // The window must be on screen and not covered, because the picture is read from the screen
    // and not drawn by the widgets. That is the point of it: wrong pixels left over in the window
    // show up, which a widget's own grab() would paint over.
    QWidget *popup = controller.popupWindow();
    QImage image =
        QGuiApplication::primaryScreen()->grabWindow(popup->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    // Just the visible marks are covered, each with the same flat colour in both pictures. A mark
    // shown in one popover and hidden in the other still makes the pictures differ.
    for (const auto *busy : popup->findChildren<AppUI::BusyIndicator *>()) {
        if (busy->isVisible())
            painter.fillRect(QRect(busy->mapTo(popup, QPoint(0, 0)), busy->size()), Qt::magenta);
    }
    return image;
}
} // namespace

// The slots are independent tests: each builds its own store, model and controller. What could
// pass from one to the next is process-wide, such as the settings, palette, locale, translator and
// time zone, so init() clears the first and the tests that change the others set them back.
class TestPopoverController : public QObject {
    Q_OBJECT
protected:
    // Sets the text of a label as it is shown with its window.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Acts just while m_textOnShow is set, so a label that keeps this filter after its test
        // step goes on as usual once the text is cleared.
        if (event->type() == QEvent::Show && !m_textOnShow.isEmpty()) {
            auto *label = qobject_cast<QLabel *>(watched);
            // The change is queued, not made here: it runs when the event loop turns next, after
            // the show is through. The label is the timer's context, so nothing runs if it has
            // been deleted. The text is copied into the lambda because the test clears the member
            // soon after.
            if (label && label->window()->isVisible())
                QTimer::singleShot(0, label, [label, text = m_textOnShow] { label->setText(text); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Empty means the filter does nothing. Set right before an open and cleared right after it,
    // and by no test but unchangedLaterOpenPutsThePictureBack().
    QString m_textOnShow;

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row. Without it, the
    // geometry a detached window saves on closing would place the window of a later test.
    void init() { QSettings(QStringLiteral("brackenfold"), QStringLiteral("Tallybird")).clear(); }

    void popupWindow()
    {
        Fixture f;
        QWidget *popup = f.popup();
        QVERIFY(popup->windowFlags().testFlag(Qt::Popup));
        QVERIFY(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!f.controller.isShown());
        f.controller.toggle(topAnchor);
        QVERIFY(popup->isVisible());
        QVERIFY(f.controller.isShown());
        QCOMPARE(f.opens, 1);
        QCOMPARE(popup->width(), 340);
        // Under the anchor, centred on it, inside the screen.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The anchor covers rows 0 to 23, so the popover starts at 24, or lower when a panel takes
        // more than that from the top of the available area.
        QCOMPARE(popup->y(), std::max(24, available.top()));
        // Half of the width of 340 left of the anchor's middle gives 612 - 170 = 442. The second
        // value is the furthest left edge that still fits; it takes over when the available area
        // ends before x = 782.
        QCOMPARE(popup->x(), std::min(612 - 170, available.right() + 1 - 340));
        QCOMPARE(f.controller.lastAnchor(), topAnchor);
        WidgetLook::saveGrab(popup, QStringLiteral("popover-window"));

        // A second toggle closes it without calling onOpen.
        f.controller.toggle(topAnchor);
        // Closing leaves the count of opens at 1, so whatever the application does in onOpen is
        // not done for a popover going away.
        QVERIFY(!popup->isVisible());
        QCOMPARE(f.opens, 1);
        // The next opens it again, calling onOpen first.
        f.ms += 100;
        // Just 100 ms after closing, and it still opens: the wait of 300 ms applies to tray clicks
        // that follow an outside close, not to toggles.
        f.controller.toggle(topAnchor);
        QVERIFY(popup->isVisible());
        QCOMPARE(f.opens, 2);
        f.controller.close();
        QVERIFY(!f.controller.isShown());
    }

    // No popover widget exists before it is first opened.
    void popoverIsMadeOnFirstOpen()
    {
        // Looks among the application's top-level widgets by object name instead of asking the
        // controller, as asking could itself bring the window into being.
        const auto popovers = [] {
            int found = 0;
            for (QWidget *widget : QApplication::topLevelWidgets())
                found += widget->objectName() == QLatin1String("popoverWindow") ? 1 : 0;
            return found;
        };
        // Compared with the count before, not with zero, so that a popover existing for another
        // reason does not spoil the result.
        const int before = popovers();
        Fixture f;
        QCOMPARE(popovers(), before);
        f.controller.toggle(topAnchor);
        QCOMPARE(popovers(), before + 1);
        QVERIFY(f.popup()->isVisible());
        f.controller.close();
    }

    void rendersOnlyWhenSeenAndOnceOnOpening()
    {
        Fixture f;
        AppUI::PopoverView *view = f.controller.popupView();
        // Watches the signal the view sends after drawing a dashboard. The test reads its count
        // after letting the event loop run, since a render asked for by a change comes later, not
        // inside the call that made the change.
        QSignalSpy renders(view, &AppUI::PopoverView::rendered);
        // Refresh passes while the popover is hidden build no dashboard.
        for (int pass = 1; pass <= 5; ++pass) {
            // Each pass sets another time (30, 60, up to 150 seconds on), so it is a real change
            // that could not be ignored as equal to the last. The short wait gives a queued render
            // the chance to happen and be counted.
            f.store.setLastRefresh(PopoverTestData::fetchedAt() + pass * 30);
            f.store.record(PopoverTestData::snapshotFor(AccountID("a"), ProviderID::claude));
            QTest::qWait(5);
        }
        f.model.setClockStyle(UsageCore::ClockStyle::twentyFourHour);
        f.model.setLayout(UsageEngine::PopoverLayout::list);
        QTest::qWait(20);
        QCOMPARE(renders.count(), 0);

        // Opening draws once, with what the store holds now.
        f.controller.toggle(topAnchor);
        QVERIFY(f.popup()->isVisible());
        QCOMPARE(renders.count(), 1);
        QTest::qWait(20);
        // Checked a second time after the event loop has run: a render left queued by the changes
        // made while hidden would show up here as a second one.
        QCOMPARE(renders.count(), 1);
        QCOMPARE(view->dashboard().accounts.size(), 1);

        // While shown, changes draw again (coalesced).
        f.store.setLastRefresh(PopoverTestData::fetchedAt() + 1000);
        f.store.setLastRefresh(PopoverTestData::fetchedAt() + 1001);
        // Two changes in a row bring the count from 1 to 2, not to 3. The first check waits for
        // the render, and the one after the pause makes sure no other follows.
        QTRY_COMPARE(renders.count(), 2);
        QTest::qWait(20);
        QCOMPARE(renders.count(), 2);

        // Closed again: nothing more until the next opening.
        f.controller.close();
        f.store.setLastRefresh(PopoverTestData::fetchedAt() + 2000);
        QTest::qWait(20);
        QCOMPARE(renders.count(), 2);
        f.ms += 1000;
        f.controller.toggle(topAnchor);
        // Compared right after toggle(), without a wait: the opening itself draws what changed
        // while closed, so the user does not first see the old content.
        QCOMPARE(renders.count(), 3);
    }

    void closingClickIsIgnored_data()
    {
        // Milliseconds between the close by an outside click and the tray click. The two middle
        // rows hold the limit from both sides: 299 is still taken for the closing click, 300 is a
        // click of its own.
        QTest::addColumn<qint64>("after");
        QTest::addColumn<bool>("opens");
        QTest::newRow("at once") << qint64(0) << false;
        QTest::newRow("299 ms") << qint64(299) << false;
        QTest::newRow("300 ms") << qint64(300) << true;
        QTest::newRow("later") << qint64(2000) << true;
    }
    // Opening again when only the time moved lays nothing out anew and
    // makes or drops no widget: what is already built is shown again.
    void laterOpenLaysNothingOutAgain_data()
    {
        // The two columns choose the layout and how many of the three accounts exist, so the rule
        // is tested with one account and with several in cards, and with several in the list.
        QTest::addColumn<UsageEngine::PopoverLayout>("layout");
        QTest::addColumn<int>("accounts");
        QTest::newRow("cards, one account") << UsageEngine::PopoverLayout::cards << 1;
        QTest::newRow("cards, three accounts") << UsageEngine::PopoverLayout::cards << 3;
        QTest::newRow("list, three accounts") << UsageEngine::PopoverLayout::list << 3;
    }

    void laterOpenLaysNothingOutAgain()
    {
        QFETCH(UsageEngine::PopoverLayout, layout);
        QFETCH(int, accounts);
        const UsageEngine::AccountList all{PopoverTestData::account("a", ProviderID::claude, "ada@example.com"),
                                           PopoverTestData::account("b", ProviderID::codex, "bea@example.com"),
                                           PopoverTestData::account("c", ProviderID::claude, "cy@example.com")};
        // Takes the first accounts of the list: with 1 the store holds just "a", with 3 it holds
        // a, b and c.
        UsageEngine::UsageStore store{all.mid(0, accounts)};
        for (const UsageEngine::Account &account : store.accounts())
            store.record(PopoverTestData::snapshotFor(account.id, account.provider));
        store.setLastRefresh(PopoverTestData::fetchedAt());
        UsageCore::ManualClock clock(PopoverTestData::fetchedAt() + 90);
        PopoverModel model(&store, nullptr);
        model.setClock(&clock);
        model.setLayout(layout);
        PopoverController controller(&model, PopoverController::WindowKind::popup);
        QWidget *popup = controller.popupWindow();
        // The first open builds the dashboard; the second is a later open
        // like any other.
        for (int open = 0; open < 2; ++open) {
            controller.toggle(topAnchor);
            QVERIFY(QTest::qWaitForWindowExposed(popup));
            QTest::qWait(20);
            controller.close();
            QTest::qWait(20);
            // One second passes after each round. The opens happen 90, 91 and 92 seconds after the
            // fetch, so the one measured below differs from the last in time and in nothing else.
            clock.advance(1);
        }

        RebuildCounter counter(popup);
        // Installed around the one open alone. The two opens before it build and lay out the
        // dashboard and would be counted otherwise.
        qApp->installEventFilter(&counter);
        controller.toggle(topAnchor);
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        QTest::qWait(20);
        qApp->removeEventFilter(&counter);
        // Shows that the two zeros below belong to a popover with all its accounts in it. An empty
        // dashboard would also make no widget and ask for no layout.
        QCOMPARE(controller.popupView()->dashboard().accounts.size(), accounts);
        QCOMPARE(counter.widgetsMadeOrDropped, 0);
        QCOMPARE(counter.layoutRequests, 0);
        controller.close();
    }

    // A later open shows exactly what a popover built afresh shows, also
    // when the time, the account, the focus, the colours or anything else
    // the popover shows changed since the last open.
    void laterOpenShowsWhatAFreshPopoverShows_data()
    {
        // The name of the step taken between the opens, compared with texts in the test below. An
        // empty one means nothing changes. A new row needs a matching branch there, or it tests
        // the same as the empty one.
        QTest::addColumn<QString>("change");
        // Accounts beyond the first three. With 6 there are nine tabs, more than the strip has
        // room for, so some are cut off.
        QTest::addColumn<int>("more");
        QTest::newRow("nothing") << QString() << 0;
        QTest::newRow("a minute later") << QStringLiteral("minute") << 0;
        QTest::newRow("another account") << QStringLiteral("account") << 0;
        QTest::newRow("keyboard focus") << QStringLiteral("focus") << 0;
        QTest::newRow("dark colours") << QStringLiteral("dark") << 0;
        QTest::newRow("tabs cut off, nothing") << QString() << 6;
        QTest::newRow("tabs scrolled, nothing") << QStringLiteral("scrolled") << 6;
        QTest::newRow("new readings") << QStringLiteral("readings") << 0;
        QTest::newRow("a hidden account failed") << QStringLiteral("failed") << 0;
        QTest::newRow("the shown account removed") << QStringLiteral("removed") << 0;
        QTest::newRow("another account, tabs cut off") << QStringLiteral("account") << 6;
        QTest::newRow("the last account, tabs cut off") << QStringLiteral("last") << 6;
        QTest::newRow("an hour later") << QStringLiteral("hour") << 0;
        QTest::newRow("a day later") << QStringLiteral("day") << 0;
        QTest::newRow("24-hour clock") << QStringLiteral("clock") << 0;
        QTest::newRow("list layout") << QStringLiteral("list") << 0;
        QTest::newRow("a save failed") << QStringLiteral("save") << 0;
        QTest::newRow("the shown account refreshing") << QStringLiteral("refreshing") << 0;
        QTest::newRow("a hidden account renamed") << QStringLiteral("renamed") << 6;
        QTest::newRow("refreshed") << QStringLiteral("refreshed") << 0;
        QTest::newRow("next refresh later") << QStringLiteral("next") << 0;
        QTest::newRow("another primary source") << QStringLiteral("source") << 0;
        QTest::newRow("German") << QStringLiteral("german") << 0;
        QTest::newRow("German locale") << QStringLiteral("locale") << 0;
        QTest::newRow("another time zone") << QStringLiteral("zone") << 0;
        QTest::newRow("the cut-off tab renamed") << QStringLiteral("cut-off renamed") << 6;
    }

    // Opens one controller twice, makes the change while it is closed, and photographs its next
    // open. A second controller on the same model, never opened before, is then photographed in
    // the same place. Both read the same data, so a pixel that differs comes from something the
    // first one kept too long.
    void laterOpenShowsWhatAFreshPopoverShows()
    {
        QFETCH(QString, change);
        QFETCH(int, more);
        ThreeAccounts data(more);
        const QPalette light = QApplication::palette();
        // The strip scrolls to the selected tab: tabs cut off on the left.
        if (change == QLatin1String("scrolled"))
            data.model.setSelectedAccount(data.store.accounts().last().id);
        // The list shows the clock time of each reset.
        if (change == QLatin1String("zone"))
            data.model.setLayout(UsageEngine::PopoverLayout::list);
        // Lookups the model asks at every render, whose answers change
        // without a signal.
        std::optional<UsageCore::Duration> nextRefresh = 150;
        // Captured by reference: assigning the local variable later changes the answer with no
        // signal to the model. The popover can notice that just by asking again when it opens.
        data.model.nextRefresh = [&nextRefresh] { return nextRefresh; };
        std::optional<AppUI::Dashboard::SourceInfo> primary;
        data.model.primarySource = [&primary](ProviderID) { return primary; };
        data.model.sourceName = [](ProviderID, const UsageCore::SourceID &) { return QStringLiteral("Samples"); };
        QTranslator german;
        const QByteArray zone = qgetenv("TZ");
        const QLocale locale;
        // Puts back what the whole process shares, also when a check fails and the test returns
        // early. It is declared after the translator and so runs before the translator is
        // destroyed, while it can still be removed properly.
        const auto restore = qScopeGuard([&] {
            QCoreApplication::removeTranslator(&german);
            QLocale::setDefault(locale);
            qputenv("TZ", zone);
        });
        // Opened and closed twice before the change, so that whatever the popover keeps from one
        // open to the next is there and can turn out to be out of date.
        PopoverController reopened(&data.model, PopoverController::WindowKind::popup);
        for (int open = 0; open < 2; ++open) {
            QVERIFY(openAndWait(reopened));
            reopened.close();
            QTest::qWait(20);
        }
        if (change == QLatin1String("minute"))
            data.clock.advance(60);
        if (change == QLatin1String("seconds"))
            data.clock.advance(3);
        if (change == QLatin1String("account"))
            data.model.setSelectedAccount(AccountID("b"));
        if (change == QLatin1String("last"))
            data.model.setSelectedAccount(data.store.accounts().last().id);
        if (change == QLatin1String("cut-off renamed")) {
            // The fourth tab, which the strip shows only in part.
            UsageEngine::AccountList accounts = data.store.accounts();
            accounts[3].nickname = QStringLiteral("Night shift");
            data.store.setAccounts(accounts);
        }
        if (change == QLatin1String("readings")) {
            UsageCore::UsageSnapshot snapshot = PopoverTestData::snapshotFor(AccountID("a"), ProviderID::claude);
            // Raises the usage in those readings that hold a window; for others windowIf() gives
            // null and they stay as they are. The limit keeps a percentage valid: 40 becomes 71,
            // but 80 becomes 100 and not 111.
            for (UsageCore::MetricReading &reading : snapshot.readings) {
                if (UsageCore::UsageWindow *window = reading.value.windowIf())
                    window->usedPercent = std::min(100.0, window->usedPercent + 31);
            }
            data.store.record(snapshot);
        }
        if (change == QLatin1String("failed")) {
            UsageEngine::AccountState failed;
            failed.kind = UsageEngine::AccountState::Kind::failed;
            failed.message = QStringLiteral("Timed out");
            // Account c fails while a is the one shown, so the change can be seen in the tabs at
            // most. A popover that redraws the shown section alone would miss it.
            data.store.setStates({{AccountID("c"), failed}});
        }
        if (change == QLatin1String("removed")) {
            // Account b is selected and shown once before it goes, so the reopened popover has
            // kept its section. Index 1 in the list is b. What both popovers then show is the
            // model's choice of another account.
            data.model.setSelectedAccount(AccountID("b"));
            QVERIFY(openAndWait(reopened));
            reopened.close();
            QTest::qWait(20);
            UsageEngine::AccountList accounts = data.store.accounts();
            accounts.removeAt(1);
            data.store.setAccounts(accounts);
        }
        if (change == QLatin1String("hour"))
            data.clock.advance(3600);
        if (change == QLatin1String("day"))
            data.clock.advance(86400);
        if (change == QLatin1String("clock"))
            data.model.setClockStyle(UsageCore::ClockStyle::twentyFourHour);
        if (change == QLatin1String("list"))
            data.model.setLayout(UsageEngine::PopoverLayout::list);
        if (change == QLatin1String("save"))
            data.model.setSaveProblems({QStringLiteral("Couldn't save settings: No space left on device")});
        if (change == QLatin1String("refreshing"))
            data.store.setState(UsageEngine::AccountState::refreshing(), AccountID("a"));
        if (change == QLatin1String("renamed")) {
            UsageEngine::AccountList accounts = data.store.accounts();
            // Same id and provider, new nickname: the account keeps its place and its tab, and the
            // text alone changes, possibly with the width of the tab.
            accounts[1] = PopoverTestData::account("b", ProviderID::codex, "bea@example.com", QStringLiteral("Work"));
            data.store.setAccounts(accounts);
        }
        // Moves the last refresh an hour back instead of the clock forward. With the clock 90
        // seconds after the fetch, the age goes from 90 to 3690 seconds while the times of the
        // readings stay.
        if (change == QLatin1String("refreshed"))
            data.store.setLastRefresh(PopoverTestData::fetchedAt() - 3600);
        if (change == QLatin1String("next"))
            nextRefresh = 1500;
        if (change == QLatin1String("source"))
            primary = AppUI::Dashboard::SourceInfo{UsageCore::SourceID(QStringLiteral("elsewhere")), QStringLiteral("Elsewhere")};
        if (change == QLatin1String("german")) {
            // load() gives false when the resource is not there. Without the check, both popovers
            // would show English and the row would pass without testing a translation.
            QVERIFY(german.load(QStringLiteral(":/i18n/tallybird_de.qm")));
            QCoreApplication::installTranslator(&german);
        }
        // Changes what newly made default locales give, such as for numbers and times. Unlike a
        // new translator, it sends no event to the widgets, so the popover has to find out by
        // itself on opening.
        if (change == QLatin1String("locale"))
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // This zone is five and a half hours ahead of UTC. Against a zone of whole hours the
        // minutes change as well as the hours, so an old clock time left in the list is easy to
        // tell.
        if (change == QLatin1String("zone"))
            qputenv("TZ", "Asia/Kolkata");
        if (change == QLatin1String("dark")) {
            QPalette dark = light;
            dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
            dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
            dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
            QApplication::setPalette(dark);
        }
        // Done to both popovers in the same way, so that the focus frame is expected in both
        // pictures. The key goes to the popup window, and the wait lets the frame be painted.
        const auto focusIfAsked = [&](PopoverController &controller) {
            if (change == QLatin1String("focus")) {
                QTest::keyClick(controller.popupWindow(), Qt::Key_Tab);
                QTest::qWait(50);
            }
        };
        QVERIFY(openAndWait(reopened));
        focusIfAsked(reopened);
        const QImage later = onScreen(reopened);
        // Closed before the other one opens at the same anchor: two popovers on one spot would
        // cover each other, and the picture is taken from the screen.
        reopened.close();
        QTest::qWait(20);

        PopoverController fresh(&data.model, PopoverController::WindowKind::popup);
        QVERIFY(openAndWait(fresh));
        focusIfAsked(fresh);
        const QImage first = onScreen(fresh);
        fresh.close();
        QApplication::setPalette(light);

        // The picture covers exactly the popover. The sizes are compared on their own first, so
        // that a popover of the wrong height is reported as that and not as differing pixels.
        QCOMPARE(later.size(), fresh.popupWindow()->size());
        QCOMPARE(later.size(), first.size());
        // A real picture of the popover, not an empty one.
        const QSet<QRgb> samples{later.pixel(5, 5), later.pixel(later.width() / 2, 100), later.pixel(30, 20)};
        // Three places in the popover must not all have one colour. Otherwise two empty pictures
        // would be equal and the test would pass without having seen anything.
        QVERIFY(samples.size() > 1);
        if (qEnvironmentVariableIsSet("TALLYBIRD_KEEP_PICTURES"))
            later.save(TestEnvironment::outputFolder() + QStringLiteral("/popover-later-open.png"));
        // Both pictures are saved before the test fails, since the message cannot say where they
        // differ. Spaces in the row's name become hyphens in the file name: "a minute later" gives
        // a-minute-later.
        if (later != first) {
            const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
            later.save(TestEnvironment::outputFolder() + QStringLiteral("/popover-later-open-") + tag + QStringLiteral(".png"));
            first.save(TestEnvironment::outputFolder() + QStringLiteral("/popover-fresh-open-") + tag + QStringLiteral(".png"));
            QFAIL("a later open shows other pixels than a fresh popover");
        }
    }

    // A later open formats the readings of the shown account only: the
    // sections of the others hold what their tabs show. The account
    // selected while closed is the one made whole on the next open.
    void laterOpenMakesOnlyTheShownSection()
    {
        // Three accounts and seven more make the ten the lambda below asks for.
        ThreeAccounts data(7);
        PopoverController controller(&data.model, PopoverController::WindowKind::popup);
        // True when exactly the given account has rows, and the others have neither rows nor a
        // banner. It also asks for all ten sections, because leaving out the hidden ones would
        // take their tabs away.
        const auto shownWhole = [&](const AccountID &shown) {
            const AppUI::Dashboard &dashboard = controller.popupView()->dashboard();
            if (dashboard.accounts.size() != 10)
                return false;
            for (const AppUI::Dashboard::AccountSection &section : dashboard.accounts) {
                const bool whole = !section.rows.isEmpty();
                if (whole != (section.id == shown) || (section.id != shown && section.banner))
                    return false;
            }
            return true;
        };
        for (int open = 0; open < 2; ++open) {
            QVERIFY(openAndWait(controller));
            controller.close();
            QTest::qWait(20);
        }
        QVERIFY(openAndWait(controller));
        QVERIFY(shownWhole(AccountID("a")));
        controller.close();
        QTest::qWait(20);
        const AccountID last = data.store.accounts().last().id;
        // Selected while closed. The account made whole on the next open has to be this one, m6,
        // and a, whole until now, has to go back to what its tab needs.
        data.model.setSelectedAccount(last);
        QVERIFY(openAndWait(controller));
        QVERIFY(shownWhole(last));
        // The dashboard is just data, so this also asks for the widget built from it: the section
        // named after the account's id must exist and be visible.
        QVERIFY(controller.popupView()->findChild<QWidget *>(QStringLiteral("accountSection_") + last.rawValue)->isVisible());
        controller.close();
    }

    // A later open with nothing changed since the last one makes no section
    // and updates no widget: the dashboard drawn last stands. When only the
    // time moved, the tabs' sections are kept and the shown one made anew.
    void unchangedLaterOpenMakesNothingAgain()
    {
        ThreeAccounts data(7);
        PopoverController controller(&data.model, PopoverController::WindowKind::popup);
        AppUI::PopoverView *view = controller.popupView();
        for (int open = 0; open < 2; ++open) {
            QVERIFY(openAndWait(controller));
            controller.close();
            QTest::qWait(20);
        }
        // A copy kept to compare with. Copying a Qt list shares its storage until one side is
        // changed, and the check with isSharedWith() below builds on that.
        const AppUI::Dashboard before = view->dashboard();
        QCOMPARE(before.accounts.size(), 10);
        QSignalSpy renders(view, &AppUI::PopoverView::rendered);
        QVERIFY(openAndWait(controller));
        controller.close();
        QTest::qWait(20);
        QCOMPARE(renders.count(), 0);
        // Asks whether both lists use the same storage, not whether they are equal. A list made
        // anew with the same content would be equal, and would still mean the work had been done
        // again.
        QVERIFY(view->dashboard().accounts.isSharedWith(before.accounts));

        // From 90 to 150 seconds after the fetch: enough to change the footer and the shown
        // account's section, and one render is expected for it.
        data.clock.advance(60);
        QVERIFY(openAndWait(controller));
        controller.close();
        QCOMPARE(renders.count(), 1);
        const AppUI::Dashboard later = view->dashboard();
        QCOMPARE(later.accounts.size(), 10);
        QVERIFY(later.footer != before.footer);
        QVERIFY(later.accounts.first() != before.accounts.first());
        // Starts at 1 because 0 is the account shown, the one section made anew. The titles of the
        // others must share their storage with the earlier ones, which shows that the sections
        // were kept and not formatted again to the same text.
        for (qsizetype i = 1; i < later.accounts.size(); ++i) {
            QVERIFY(later.accounts.at(i).isSummary);
            QVERIFY(later.accounts.at(i).title.isSharedWith(before.accounts.at(i).title));
        }
    }

    // Opening posts no repaint request per child widget (the window being
    // shown repaints whole), and leaves no child marked as off screen.
    void openPostsNoRepaintRequestPerChild()
    {
        ThreeAccounts data;
        PopoverController controller(&data.model, PopoverController::WindowKind::popup);
        QVERIFY(openAndWait(controller));
        controller.close();
        QTest::qWait(20);
        QWidget *popup = controller.popupWindow();

        // Watches the whole application like RebuildCounter, but looks for UpdateLater, the event
        // by which a repaint of a widget is asked for later. The window's own request is not
        // counted, since one for the whole window is what is wanted.
        struct Requests final : QObject {
            QWidget *window = nullptr;
            int toChildren = 0;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                auto *widget = qobject_cast<QWidget *>(watched);
                if (event->type() == QEvent::UpdateLater && widget && widget != window && window->isAncestorOf(widget))
                    ++toChildren;
                return false;
            }
        } requests;
        requests.window = popup;
        qApp->installEventFilter(&requests);
        QVERIFY(openAndWait(controller));
        qApp->removeEventFilter(&requests);
        QCOMPARE(requests.toChildren, 0);
        const QList<QWidget *> children = popup->findChildren<QWidget *>();
        // Makes sure there is something to check: with few or no children, the count of zero above
        // and the loop below would say nothing.
        QVERIFY(children.size() > 20);
        for (QWidget *child : children)
            QVERIFY2(!child->testAttribute(Qt::WA_DontShowOnScreen), qPrintable(child->objectName()));
        controller.close();
    }

    // Labels shown again unchanged are not drawn again: a later open puts
    // back the pixels they drew the last time.
    void laterOpenDrawsNoUnchangedLabelAgain()
    {
        ThreeAccounts data;
        PopoverController controller(&data.model, PopoverController::WindowKind::popup);
        QVERIFY(openAndWait(controller));
        // Widgets do not take over a style set on them, and this one is destroyed before the
        // controller and its labels, being declared later. The labels therefore have to be given
        // back their usual style before the test ends.
        TextCountingStyle style;
        const QList<QLabel *> labels = controller.popupWindow()->findChildren<QLabel *>();
        QVERIFY(labels.size() > 5);
        // Set while the popover is open. The open that follows has to draw the labels through this
        // style; the one after it is the one that must not.
        for (QLabel *label : labels)
            label->setStyle(&style);
        controller.close();
        QTest::qWait(20);
        QVERIFY(openAndWait(controller));
        controller.close();
        QTest::qWait(20);
        // Proves that the labels really draw through the counting style. Without this, the zero
        // expected next could simply mean that nothing is counted.
        QVERIFY(style.texts > 5);

        style.texts = 0;
        QVERIFY(openAndWait(controller));
        QCOMPARE(style.texts, 0);
        // A changed label draws again.
        auto *footer = controller.popupWindow()->findChild<QLabel *>(QStringLiteral("footerText"));
        QVERIFY(footer && footer->isVisible());
        footer->setText(footer->text() + QStringLiteral("!"));
        QTest::qWait(50);
        // One changed label, one text drawn: the footer gave up its kept pixels and the other
        // labels did not give up theirs.
        QCOMPARE(style.texts, 1);
        controller.close();
        for (QLabel *label : labels)
            label->setStyle(nullptr);
    }

    // A later open of an unchanged popover paints no widget afresh: each
    // puts back the pixels it kept, the tab the strip shows only in part
    // (reaching past the window's edge) included.
    void laterOpenPaintsNothingAfresh()
    {
        ThreeAccounts data(7);
        PopoverController controller(&data.model, PopoverController::WindowKind::popup);
        for (int open = 0; open < 2; ++open) {
            QVERIFY(openAndWait(controller));
            controller.close();
            QTest::qWait(20);
        }
        // The counter belongs to the whole process and goes on from earlier tests, so the
        // difference across this open is what counts.
        const quint64 before = AppUI::PaintCache::freshPaintings();
        QVERIFY(openAndWait(controller));
        QWidget *popup = controller.popupWindow();
        int cutOff = 0;
        for (QWidget *tab : popup->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^accountTab_")))) {
            const QRect inWindow(tab->mapTo(popup, QPoint(0, 0)), tab->size());
            // A tab counts when it lies partly in the window and partly past its edge. In a window
            // 340 wide, one from x = 300 to 380 does; one wholly inside or wholly outside does
            // not.
            if (tab->isVisible() && inWindow.intersects(popup->rect()) && !popup->rect().contains(inWindow))
                ++cutOff;
        }
        // Checks the setup, not the popover's drawing: if other widths left no tab cut off, the
        // next check would pass without covering that case.
        QCOMPARE(cutOff, 1);
        QCOMPARE(AppUI::PaintCache::freshPaintings() - before, quint64(0));
        controller.close();
    }

    // A later open of an unchanged popover puts its last picture back
    // whole and paints none of its widgets; what the screen shows is what
    // a fresh popover shows. Whatever changed the picture since, while
    // shown or closed, makes the open paint as usual, and shows the change.
    void unchangedLaterOpenPutsThePictureBack_data()
    {
        // The step to take, some while the popover is shown and some while it is closed; the test
        // sorts them by where it compares the name.
        QTest::addColumn<QString>("change");
        // Whether the open is put back; unknown: either way, as long as the
        // screen shows what a fresh popover shows.
        QTest::addColumn<int>("putBack");
        QTest::newRow("nothing") << QString() << 1;
        // The gauges' time markers move on, within the pixels they lie on.
        // (Before the rows that leave the pointer where the popover opens.)
        QTest::newRow("seconds later") << QStringLiteral("seconds") << 1;
        // The rows for hovering, tabbing and scrolling change the picture while the popover is
        // open, so the next open must not bring back the highlight, focus frame or scroll position
        // seen at closing.
        QTest::newRow("hovered, then closed") << QStringLiteral("hover") << 0;
        QTest::newRow("tabbed, then closed") << QStringLiteral("tab") << 0;
        QTest::newRow("scrolled, then closed") << QStringLiteral("scroll") << 0;
        QTest::newRow("data changed while closed") << QStringLiteral("readings") << 0;
        QTest::newRow("another account while closed") << QStringLiteral("account") << 0;
        QTest::newRow("a minute later") << QStringLiteral("minute") << 0;
        QTest::newRow("dark colours while closed") << QStringLiteral("dark") << 0;
        QTest::newRow("a widget changed right after showing") << QStringLiteral("after show") << -1;
        QTest::newRow("data changed as it opens") << QStringLiteral("opening") << -1;
    }
    // Counts put-backs and the paint events of the child widgets during one open, then compares
    // the screen with that of a fresh popover. The counts show that the quick way was taken or
    // not; the pictures show that the result is right in either case.
    void unchangedLaterOpenPutsThePictureBack()
    {
        QFETCH(QString, change);
        QFETCH(int, putBack);
        FiveLongNames data;
        const QPalette light = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
        // Leaves 300 pixels under the item, so the account area has to scroll. On a screen 768
        // high the item covers rows 0 to 467, its middle lies in the upper half, and the popover
        // opens below it from row 468.
        const QRect anchor(700, 0, 24, QGuiApplication::primaryScreen()->geometry().height() - 300);
        PopoverController reopened(&data.model, PopoverController::WindowKind::popup);
        QWidget *popup = reopened.popupWindow();
        // The comma runs the short wait just when the window was exposed and then gives true, so
        // the result is that of the first wait.
        const auto open = [&](PopoverController &controller) {
            controller.toggle(anchor);
            return QTest::qWaitForWindowExposed(controller.popupWindow()) && (QTest::qWait(50), true);
        };
        const auto close = [&] {
            reopened.close();
            QTest::qWait(20);
        };
        // Two complete opens and closes come first, so that the later open finds a picture to put
        // back. The open after them is the one during which the popover is hovered, tabbed or
        // scrolled.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(open(reopened));
            close();
        }
        QVERIFY(open(reopened));
        auto *scroll = reopened.popupView()->findChild<QScrollArea *>(QStringLiteral("accountScrollArea"));
        if (change == QLatin1String("hover")) {
            auto *button = popup->findChild<QAbstractButton *>(QStringLiteral("refreshButton"));
            QVERIFY(button && button->isVisible());
            QTest::mouseMove(button);
            QTest::qWait(50);
        }
        if (change == QLatin1String("tab")) {
            QTest::keyClick(popup, Qt::Key_Tab);
            QTest::qWait(50);
        }
        if (change == QLatin1String("scroll")) {
            // Without anything to scroll, the half-way position would be 0 and the row would test
            // the same as "nothing".
            QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
            QTest::qWait(50);
        }
        close();
        if (change == QLatin1String("readings")) {
            UsageCore::UsageSnapshot snapshot = PopoverTestData::snapshotFor(AccountID("a"), ProviderID::claude);
            for (UsageCore::MetricReading &reading : snapshot.readings) {
                if (UsageCore::UsageWindow *window = reading.value.windowIf())
                    window->usedPercent = std::min(100.0, window->usedPercent + 31);
            }
            data.store.record(snapshot);
        }
        if (change == QLatin1String("account"))
            data.model.setSelectedAccount(AccountID("c"));
        if (change == QLatin1String("minute"))
            data.clock.advance(60);
        // Three seconds stay within the same full minute of age (90 to 93 seconds), so the picture
        // can be put back. The sixty seconds above reach the next one (150), and the popover has
        // to paint.
        if (change == QLatin1String("seconds"))
            data.clock.advance(3);
        if (change == QLatin1String("dark")) {
            QPalette dark = light;
            dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
            dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
            QApplication::setPalette(dark);
        }
        // Read after all preparation, since the opens before may have put a picture back as well.
        // The difference to this number belongs to the one open below.
        const quint64 putBacks = reopened.popupPutBack()->putBacks();
        ChildPaints paints(popup);
        auto *footer = popup->findChild<QLabel *>(QStringLiteral("footerText"));
        QVERIFY(footer);
        if (change == QLatin1String("after show")) {
            // Asked for by a widget as soon as the window is shown, before
            // it is painted.
            footer->installEventFilter(this);
            m_textOnShow = QStringLiteral("Shown at once");
        }
        if (change == QLatin1String("opening")) {
            // A render the model's change schedules while the open is under way.
            QTimer::singleShot(0, &data.store, [&] { data.model.setSelectedAccount(AccountID("d")); });
        }
        // Both the late text and the late selection happen inside this call, as it is the first to
        // run the event loop after they were set up.
        QVERIFY(open(reopened));
        footer->removeEventFilter(this);
        m_textOnShow.clear();
        // The value -1 skips this check: whether the change comes before or after the picture is
        // put back depends on timing, and just the final look is fixed.
        if (putBack >= 0)
            QCOMPARE(reopened.popupPutBack()->putBacks() - putBacks, quint64(putBack));
        // A put-back open must paint no child at all, not merely few. In the other rows, the
        // unknown ones included, something changed and so some child has to paint.
        if (putBack == 1)
            QCOMPARE(paints.count, 0);
        else
            QVERIFY(paints.count > 0);
        // Kept so that the fresh popover can be given the same text at the same moment. The model
        // knows nothing of this text, so a fresh footer would otherwise show its usual one and the
        // pictures would differ.
        const QString footerText = footer->text();
        const QImage later = onScreen(reopened);
        close();
        if (qEnvironmentVariableIsSet("TALLYBIRD_KEEP_PICTURES") && putBack == 1)
            later.save(TestEnvironment::outputFolder() + QStringLiteral("/popover-put-back.png"));

        PopoverController fresh(&data.model, PopoverController::WindowKind::popup);
        if (change == QLatin1String("after show")) {
            QWidget *freshFooter = fresh.popupWindow()->findChild<QLabel *>(QStringLiteral("footerText"));
            freshFooter->installEventFilter(this);
            m_textOnShow = footerText;
        }
        QVERIFY(open(fresh));
        m_textOnShow.clear();
        const QImage first = onScreen(fresh);
        fresh.close();
        QCOMPARE(later.size(), first.size());
        if (later != first) {
            const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
            later.save(TestEnvironment::outputFolder() + QStringLiteral("/popover-put-back-") + tag + QStringLiteral(".png"));
            first.save(TestEnvironment::outputFolder() + QStringLiteral("/popover-put-back-fresh-") + tag + QStringLiteral(".png"));
            QFAIL("a later open shows other pixels than a fresh popover");
        }
    }

    // The pixels kept for later opens are those of what one open shows:
    // the sections of accounts shown before and not now are let go.
    void keptPixelsStayThoseOfOneOpen()
    {
        // The figure is for the whole process. Taking it first lets the test speak of this
        // popover's share alone, and check at the end that none of it stays behind.
        const qsizetype before = AppUI::PaintCache::heldBytes();
        {
            // The block ends the life of the controller before the last comparison, which expects
            // the bytes to be back where they were.
            ThreeAccounts data(7);
            PopoverController controller(&data.model, PopoverController::WindowKind::popup);
            QVERIFY(openAndWait(controller));
            // The measure for what follows: what the popover holds after showing one account once.
            const qsizetype oneOpen = AppUI::PaintCache::heldBytes() - before;
            QVERIFY(oneOpen > 0);
            const UsageEngine::AccountList accounts = data.store.accounts();
            QCOMPARE(accounts.size(), 10);
            // Each account chosen in turn, while open and while closed.
            for (int i = 0; i < accounts.size(); ++i) {
                // The popover is open at the start of each round and again at its end. Odd rounds
                // change the account while it is shown, even ones after closing, so both ways of
                // leaving a section behind have to let its pixels go.
                if (i % 2) {
                    data.model.setSelectedAccount(accounts.at(i).id);
                    QTest::qWait(50);
                    controller.close();
                    QTest::qWait(20);
                } else {
                    controller.close();
                    QTest::qWait(20);
                    data.model.setSelectedAccount(accounts.at(i).id);
                }
                QVERIFY(openAndWait(controller));
            }
            const qsizetype held = AppUI::PaintCache::heldBytes() - before;
            qInfo("kept pixels: %lld bytes after one open, %lld after all 10 accounts", qlonglong(oneOpen),
                  qlonglong(held));
            // Half as much again is allowed, because accounts differ in how much they show. For
            // 1,000,000 bytes after one open the limit is 1,500,000, which keeping the pixels of
            // ten sections would soon pass.
            QVERIFY2(held <= oneOpen * 3 / 2, qPrintable(QStringLiteral("%1 > 1.5 x %2").arg(held).arg(oneOpen)));
            controller.close();
            QTest::qWait(20);
            // Closed, the window keeps what it showed for the next open.
            QCOMPARE(AppUI::PaintCache::heldBytes() - before, held);
        }
        // Gone with the popover.
        QCOMPARE(AppUI::PaintCache::heldBytes(), before);
    }

    // Hides the window directly, as Qt does on a click outside, so the controller learns of it
    // without having closed it itself. The tray click then comes after the given time on the
    // hand-moved clock.
    void closingClickIsIgnored()
    {
        QFETCH(qint64, after);
        Fixture f;
        f.controller.toggle(topAnchor);
        // Qt closes the popover on a click outside it (here: on the tray icon).
        f.popup()->hide();
        QVERIFY(!f.controller.isShown());
        f.ms += after;
        f.controller.trayClicked(topAnchor);
        // Compares with the row's "opens" column.
        QTEST(f.popup()->isVisible(), "opens");
        // The clock does not move before the second click. It opens because the first one used up
        // the exception, not because the time ran out.
        if (!f.popup()->isVisible()) {
            // Only that one click is swallowed.
            f.controller.trayClicked(topAnchor);
            QVERIFY(f.popup()->isVisible());
        }
    }

    // Only a tray click can be the click that closed the popover: the hot
    // key and a notification click right after an outside close open it.
    void onlyTrayClicksAreTakenForTheClosingClick_data()
    {
        QTest::addColumn<bool>("byToggle");
        QTest::newRow("toggle (hot key)") << true;
        QTest::newRow("show (notification)") << false;
    }
    void onlyTrayClicksAreTakenForTheClosingClick()
    {
        QFETCH(bool, byToggle);
        Fixture f;
        f.controller.trayClicked(topAnchor);
        QVERIFY(f.popup()->isVisible());
        // Hidden without the controller, then 10 ms: the situation in which a tray click would be
        // swallowed, as closingClickIsIgnored() shows.
        f.popup()->hide();
        f.ms += 10;
        if (byToggle)
            f.controller.toggle(topAnchor);
        else
            f.controller.show(topAnchor);
        QVERIFY(f.popup()->isVisible());
        // And a tray click closes it as usual.
        f.controller.trayClicked(topAnchor);
        QVERIFY(!f.popup()->isVisible());
    }

    // An open popup grabs the keyboard, so the application's hot key may reach it as an ordinary
    // key press instead of by the usual way. The controller then asks isToggleKey whether the
    // press is that key, and closes.
    void hotKeyUnderTheGrabCloses()
    {
        Fixture f;
        // Compares the modifiers as a whole: Ctrl+Alt+K matches, and with Shift added it would
        // not.
        f.controller.isToggleKey = [](const QKeyEvent &e) {
            return e.key() == Qt::Key_K && e.modifiers() == (Qt::ControlModifier | Qt::AltModifier);
        };
        f.controller.toggle(topAnchor);
        // Same modifiers, other letter: shows that the popover closes for the hot key and not for
        // whatever is pressed with Ctrl and Alt. sendEvent() delivers at once, so no wait is
        // needed before the check.
        QKeyEvent other(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QCoreApplication::sendEvent(f.popup(), &other);
        QVERIFY(f.popup()->isVisible());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QCoreApplication::sendEvent(f.popup(), &press);
        QVERIFY(!f.popup()->isVisible());
        // Closing by the hot key is not an outside click: the next toggle opens.
        f.controller.toggle();
        QVERIFY(f.popup()->isVisible());
    }

    // Ctrl+R pressed on the open popover, which has no focused child, and on
    // the detached window.
    void ctrlRRefreshes()
    {
        Fixture f;
        int refreshes = 0;
        f.model.onRefresh = [&refreshes] { ++refreshes; };
        f.controller.toggle(topAnchor);
        QVERIFY(QTest::qWaitForWindowExposed(f.popup()));
        QCOMPARE(QApplication::activePopupWidget(), f.popup());
        // Makes sure the key below goes to the popup window itself. With a focused child, the test
        // would cover another path than a popover just opened.
        QVERIFY(!f.popup()->focusWidget());
        QTest::keyClick(f.popup(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(refreshes, 1);
        // Without Ctrl it is only a letter.
        QTest::keyClick(f.popup(), Qt::Key_R);
        QCOMPARE(refreshes, 1);

        f.controller.detach();
        QWidget *window = f.controller.detachedWindow();
        // The detached window is shown without taking the focus (detachAndReattach() checks the
        // attribute), so it has to be activated before a key press can count as typed into it.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(refreshes, 2);
    }

    void noAnchorUsesTheLastOne()
    {
        Fixture f;
        f.controller.toggle();
        QVERIFY(f.popup()->isVisible());
        // Without any anchor: the primary screen's top-right corner.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(f.popup()->geometry().right(), available.right());
        // One pixel below the top of the available area, as if an item of no size sat in the
        // corner.
        QCOMPARE(f.popup()->y(), available.top() + 1);
        f.controller.close();
        // Rows 10 to 29, so a popover under it starts at y = 10 + 20 = 30. That is the value
        // checked after show() without an anchor, which shows that the anchor was remembered
        // across the close.
        const QRect anchor(100, 10, 20, 20);
        f.controller.toggle(anchor);
        f.controller.close();
        f.controller.show();
        QCOMPARE(f.popup()->y(), 30);
    }

    void lowerHalfOpensAbove()
    {
        Fixture f;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect anchor(300, screen.bottom() - 24, 24, 24);
        f.controller.toggle(anchor);
        // bottom() is the last row that belongs to a rectangle, so the two touch without
        // overlapping. On a screen 768 high the item starts at row 743 and the popover ends at
        // 742.
        QCOMPARE(f.popup()->geometry().bottom(), anchor.top() - 1);
    }

    // Opened small (a first fetch that failed) above a bottom panel or
    // under a top one, the popover grows when the data arrives: it is placed
    // again, inside the screen and off its own item.
    void growingWhileShownStaysOnScreen_data()
    {
        QTest::addColumn<bool>("bottomPanel");
        QTest::newRow("bottom panel") << true;
        QTest::newRow("top panel") << false;
    }
    void growingWhileShownStaysOnScreen()
    {
        QFETCH(bool, bottomPanel);
        // No snapshot: together with the failed state set below, the popover has little more than
        // a message to show and opens small.
        Fixture f(PopoverController::WindowKind::popup, false);
        f.store.setState(UsageEngine::AccountState::failed(QStringLiteral("The network is down."), std::nullopt),
                         AccountID("a"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The item ends exactly at the screen's edge: with a last row of 767 it starts at 744 and
        // is 24 high. The other one starts at the top row.
        const QRect anchor = bottomPanel ? QRect(700, screen.bottom() - 23, 24, 24) : QRect(700, 0, 24, 24);
        f.controller.toggle(anchor);
        const QRect small = f.popup()->geometry();
        WidgetLook::saveGrab(f.popup(), QStringLiteral("popover-grows-before"));

        f.store.record(PopoverTestData::snapshotFor(AccountID("a"), ProviderID::claude));
        // Waits, because the render for new data is queued. The growth of more than 100 pixels
        // shows that the test really went from a small popover to a large one.
        QTRY_VERIFY(f.popup()->height() > small.height() + 100);
        const QRect grown = f.popup()->geometry();
        QVERIFY2(available.contains(grown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(grown.x()).arg(grown.y())
                                                           .arg(grown.width()).arg(grown.height())));
        QVERIFY(!grown.intersects(anchor));
        WidgetLook::settle();
        // Growing must keep the side next to the item in place: above a bottom panel the popover
        // grows upwards, under a top one downwards.
        if (bottomPanel)
            QCOMPARE(grown.bottom(), anchor.top() - 1);
        else
            QCOMPARE(grown.top(), anchor.bottom() + 1);
        // There is room enough for the whole dashboard here, so a scroll bar would mean that the
        // window had not grown as far as it could.
        QVERIFY(!f.scrollBarShown());
        WidgetLook::saveGrab(f.popup(), QStringLiteral("popover-grows-after"));
    }

    // Content taller than the room between the item and the screen's edge:
    // the popover keeps to that room and its account area scrolls.
    void tallerThanTheRoomScrolls()
    {
        Fixture f;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Just under the middle of the screen, so the popover opens above. On a screen 768 high
        // the item starts at row 403, which leaves 403 rows at most, fewer than the dashboard
        // needs.
        const QRect anchor(700, screen.center().y() + 20, 24, 24);
        f.controller.toggle(anchor);
        const QRect placed = f.popup()->geometry();
        QCOMPARE(placed.bottom(), anchor.top() - 1);
        QVERIFY(placed.top() >= QGuiApplication::primaryScreen()->availableGeometry().top());
        WidgetLook::settle();
        QVERIFY(f.scrollBarShown());
        // With room for all of it, no scroll bar.
        f.controller.close();
        f.ms += 1000;
        f.controller.toggle(QRect(700, 0, 24, 24));
        WidgetLook::settle();
        // The bar shown a moment ago has to go again, so the limit on the height belongs to one
        // open and is worked out anew for the next anchor.
        QVERIFY(!f.scrollBarShown());
    }

    // Little room between the item and the screen's edge (a small screen,
    // a tall panel): the popover keeps to that room with its header and
    // footer whole, every line of the shown account keeps its full height,
    // and the account area scrolls down to the last of them.
    void littleRoomScrollsWholeLines_data()
    {
        // The layout travels as a number and is turned back into the enum in the test.
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("above");
        QTest::addColumn<int>("room");
        QTest::addColumn<bool>("german");
        const int cards = int(UsageEngine::PopoverLayout::cards);
        const int list = int(UsageEngine::PopoverLayout::list);
        QTest::newRow("cards, 400 above the item") << cards << true << 400 << false;
        QTest::newRow("cards, 300 under the item") << cards << false << 300 << false;
        QTest::newRow("cards, 300 under the item, German") << cards << false << 300 << true;
        QTest::newRow("list, 300 under the item") << list << false << 300 << false;
        QTest::newRow("list, 300 under the item, German") << list << false << 300 << true;
        // The tightest row: 200 pixels for header, account area and footer together.
        QTest::newRow("cards, 200 under the item") << cards << false << 200 << false;
    }
    void littleRoomScrollsWholeLines()
    {
        QFETCH(int, layout);
        QFETCH(bool, above);
        QFETCH(int, room);
        QFETCH(bool, german);
        QTranslator translator;
        if (german) {
            QVERIFY(translator.load(QStringLiteral(":/i18n/tallybird_de.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        // Removes the translator before it is destroyed, as the guard is declared after it, and so
        // leaves English for the tests that follow. Removing one that was not installed does no
        // harm.
        const auto english = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        FiveLongNames data;
        // Replaces the cards layout that FiveLongNames sets, before the controller is made.
        data.model.setLayout(UsageEngine::PopoverLayout(layout));
        PopoverController controller(&data.model, PopoverController::WindowKind::popup);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Above an item in the screen's lower half, or under an item as
        // tall as a panel that takes the rest of the screen.
        const QRect anchor = above ? QRect(700, screen.top() + room, 24, 24)
                                   : QRect(700, screen.top(), 24, screen.height() - room);
        // The side on which the popover opens follows from the half of the screen the item's
        // middle is in, so this checks the setup. With 400 above, the middle is at row 411, which
        // is in the lower half just on a screen of up to 824 rows. The rows with room under the
        // item hold on higher screens too.
        QVERIFY(above ? anchor.center().y() >= screen.center().y() : anchor.center().y() < screen.center().y());
        controller.toggle(anchor);
        QVERIFY(QTest::qWaitForWindowExposed(controller.popupWindow()));
        WidgetLook::settle();
        QWidget *popup = controller.popupWindow();
        AppUI::PopoverView *view = controller.popupView();
        // Not merely at most: the content is taller than the room, so the popover has to use all
        // of it.
        QCOMPARE(popup->height(), room);
        if (above)
            QCOMPARE(popup->geometry().bottom(), anchor.top() - 1);
        else
            QCOMPARE(popup->geometry().top(), anchor.bottom() + 1);
        WidgetLook::saveGrab(popup, QStringLiteral("popover-little-room-") + QString::fromLatin1(QTest::currentDataTag()));

        // Header and footer whole and inside the window.
        for (const char *name : {"popoverHeader", "popoverFooter"}) {
            auto *part = view->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(part->isVisible(), name);
            // The account area is to give way, not the parts around it. A header or footer lower
            // than its size hint would have cut text, even if it still lay inside the window.
            QVERIFY2(part->height() >= part->sizeHint().height(), name);
            const QRect inWindow(part->mapTo(popup, QPoint(0, 0)), part->size());
            QVERIFY2(popup->rect().contains(inWindow), name);
        }

        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("accountScrollArea"));
        QWidget *viewport = scroll->viewport();
        QScrollBar *bar = scroll->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QVERIFY(bar->maximum() > 0);
        // Every line of the shown account at its full height.
        const QList<QWidget *> lines = accountLines(view);
        // Makes sure the lines were found. The check for squeezed lines passes on an empty list
        // too.
        QVERIFY(lines.size() > 10);
        QCOMPARE(squeezedLines(view), QStringList());
        // Scrolled to the end, the lowest line shows whole.
        QWidget *lowest = *std::max_element(lines.begin(), lines.end(), [&](QWidget *a, QWidget *b) {
            return a->mapTo(scroll->widget(), QPoint(0, a->height())).y()
                 < b->mapTo(scroll->widget(), QPoint(0, b->height())).y();
        });
        bar->setValue(bar->maximum());
        WidgetLook::settle();
        // Mapped to the viewport, whose rectangle is the part that can be seen. If the scroll
        // range ended too early, the line would reach past its lower edge.
        const QRect lowestShown(lowest->mapTo(viewport, QPoint(0, 0)), lowest->size());
        QVERIFY2(viewport->rect().contains(lowestShown), qPrintable(lowest->objectName()));
        WidgetLook::saveGrab(popup, QStringLiteral("popover-little-room-end-") + QString::fromLatin1(QTest::currentDataTag()));
        controller.close();
    }

    // The account area scrolled down with little room: a later open, and
    // another account, start at its top as a fresh popover does.
    void scrolledAreaStartsAtTheTop_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("closed and opened") << QString();
        QTest::newRow("another account") << QStringLiteral("account");
        QTest::newRow("another account while closed") << QStringLiteral("account closed");
    }
    // Scrolls to the end, then reopens the popover, changes the account, or does both in either
    // order. The scroll bar must be back at 0, and the picture must equal that of a fresh popover,
    // which also finds old pixels left from the scrolled state.
    void scrolledAreaStartsAtTheTop()
    {
        QFETCH(QString, change);
        FiveLongNames data;
        const QRect anchor(700, 0, 24, QGuiApplication::primaryScreen()->geometry().height() - 300);
        const auto scrollBar = [](PopoverController &controller) {
            return controller.popupView()->findChild<QScrollArea *>(QStringLiteral("accountScrollArea"))->verticalScrollBar();
        };
        PopoverController reopened(&data.model, PopoverController::WindowKind::popup);
        reopened.toggle(anchor);
        QVERIFY(QTest::qWaitForWindowExposed(reopened.popupWindow()));
        WidgetLook::settle();
        QScrollBar *bar = scrollBar(reopened);
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        WidgetLook::settle();
        if (change == QLatin1String("account")) {
            data.model.setSelectedAccount(AccountID("b"));
            WidgetLook::settle();
            // Back at the top while still open: a new account must not start in the middle because
            // the one before was scrolled.
            QCOMPARE(bar->value(), 0);
        }
        reopened.close();
        QTest::qWait(20);
        if (change == QLatin1String("account closed"))
            data.model.setSelectedAccount(AccountID("b"));
        reopened.toggle(anchor);
        QVERIFY(QTest::qWaitForWindowExposed(reopened.popupWindow()));
        QTest::qWait(50);
        // Uses the same bar as before the close, as the popover keeps its widgets from one open to
        // the next.
        QCOMPARE(bar->value(), 0);
        const QImage later = onScreen(reopened);
        reopened.close();
        QTest::qWait(20);

        PopoverController fresh(&data.model, PopoverController::WindowKind::popup);
        fresh.toggle(anchor);
        QVERIFY(QTest::qWaitForWindowExposed(fresh.popupWindow()));
        QTest::qWait(50);
        const QImage first = onScreen(fresh);
        fresh.close();
        QCOMPARE(later.size(), first.size());
        QVERIFY(later == first);
    }

    // Tab to a control of the account area that is scrolled out of sight
    // brings it into view.
    void tabScrollsTheFocusIntoView()
    {
        FiveLongNames data;
        // A sign-in that has expired brings the button into the section of the first account,
        // giving the Tab key a control to reach inside the scroll area.
        data.store.setState(UsageEngine::AccountState::needsReauth(QStringLiteral("Your sign-in expired.")),
                            data.store.accounts().first().id);
        PopoverController controller(&data.model, PopoverController::WindowKind::popup);
        controller.toggle(QRect(700, 300, 24, 24));
        QVERIFY(QTest::qWaitForWindowExposed(controller.popupWindow()));
        WidgetLook::settle();
        QWidget *popup = controller.popupWindow();
        auto *scroll = controller.popupView()->findChild<QScrollArea *>(QStringLiteral("accountScrollArea"));
        auto *again = scroll->findChild<QPushButton *>(QStringLiteral("signInAgainButton"));
        QVERIFY(again && again->isVisible());
        QScrollBar *bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        WidgetLook::settle();
        // True when the whole button lies in the visible part of the area. One that is cut at the
        // edge does not count as shown.
        const auto shown = [&] {
            return scroll->viewport()->rect().contains(QRect(again->mapTo(scroll->viewport(), QPoint(0, 0)), again->size()));
        };
        // The starting point has to be a button out of sight. If it could be seen with the area
        // scrolled to its end, the forward pass would prove nothing.
        QVERIFY(!shown());
        // Forwards from the header, and backwards from the footer.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            bar->setValue(key == Qt::Key_Tab ? bar->maximum() : bar->minimum());
            // Puts the focus back on the window itself, so both directions start from the same
            // place and not from the button reached in the round before.
            popup->setFocus();
            int presses = 0;
            // The limit ends the loop when the button cannot be reached by the key. The comparison
            // after it then reports which widget has the focus instead.
            while (QApplication::focusWidget() != again && presses < 30) {
                // The key goes to the widget that has the focus, as real typing would, or to the
                // window when there is none.
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : popup, key);
                ++presses;
            }
            QCOMPARE(QApplication::focusWidget(), again);
            WidgetLook::settle();
            QVERIFY2(shown(), qPrintable(QStringLiteral("after %1 presses").arg(presses)));
        }
        WidgetLook::saveGrab(popup, QStringLiteral("popover-little-room-focus"));
        controller.close();
    }

    // The kinds of window that take the focus instead of grabbing like a popup. Each row gives the
    // complete set of flags expected.
    void focusTakingKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("flags");
        QTest::newRow("through XWayland") << int(PopoverController::WindowKind::focusWindow)
                                          << int(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        QTest::newRow("native Wayland") << int(PopoverController::WindowKind::compositorPlaced)
                                        << int(Qt::Tool | Qt::FramelessWindowHint);
    }
    void focusTakingKinds()
    {
        QFETCH(int, kind);
        QFETCH(int, flags);
        Fixture f{PopoverController::WindowKind(kind)};
        // Compares the flags as a whole, so one too many fails as well as one missing. The number
        // passed as kind is turned back into the enum above.
        QCOMPARE(int(f.popup()->windowFlags()), flags);
        f.controller.toggle(topAnchor);
        QVERIFY(QTest::qWaitForWindowActive(f.popup()));
        // Escape closes it.
        QTest::keyClick(f.popup(), Qt::Key_Escape);
        QVERIFY(!f.popup()->isVisible());

        // So does another window taking the focus; the tray click that
        // took it does not open it again.
        f.ms += 1000;
        f.controller.toggle(topAnchor);
        QVERIFY(QTest::qWaitForWindowActive(f.popup()));
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        // The loss of focus is reported by the window system some time later, so this waits for
        // the popover to close.
        QTRY_VERIFY(!f.popup()->isVisible());
        // 100 ms is under the limit of 300, so the tray click counts as the one that took the
        // focus. The click after it opens the popover although the clock has not moved.
        f.ms += 100;
        f.controller.trayClicked(topAnchor);
        QVERIFY(!f.popup()->isVisible());
        f.controller.trayClicked(topAnchor);
        QVERIFY(f.popup()->isVisible());
    }

    void detachAndReattach()
    {
        Fixture f;
        f.controller.toggle(topAnchor);
        // Read before the click on the pin, since the popover is hidden by it. The window is
        // expected to appear at exactly this place.
        const QPoint popupTopLeft = f.popup()->geometry().topLeft();
        auto *pin = f.controller.popupView()->findChild<QAbstractButton *>(QStringLiteral("detachButton"));
        QVERIFY(pin->isVisible());
        pin->click();

        QWidget *window = f.controller.detachedWindow();
        QVERIFY(window);
        QVERIFY(!f.popup()->isVisible());
        QVERIFY(window->isVisible());
        QVERIFY(f.model.isDetached());
        // One for the popover and one for detaching: the window coming up counts as an opening as
        // well.
        QCOMPARE(f.opens, 2);
        QCOMPARE(window->windowTitle(), QStringLiteral("Tallybird"));
        QVERIFY(window->windowFlags().testFlag(Qt::Tool));
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
        // 340 × 400 at first, taller when the dashboard needs it.
        QCOMPARE(window->width(), 340);
        QVERIFY(window->height() >= 400);
        QCOMPARE(window->pos(), popupTopLeft);
        // The pin is gone in both views.
        QVERIFY(!pin->isVisibleTo(f.popup()));
        // isVisibleTo() asks whether the button would show with its window, so the answer does not
        // depend on whether that window is open. The pin in the closed popover can be checked in
        // this way too.
        QVERIFY(!f.controller.detachedView()->findChild<QWidget *>(QStringLiteral("detachButton"))->isVisibleTo(window));
        WidgetLook::saveGrab(window, QStringLiteral("detached-window"));

        // A toggle fronts the window and calls onOpen; the popover stays closed.
        f.controller.toggle(topAnchor);
        QVERIFY(!f.popup()->isVisible());
        QCOMPARE(f.opens, 3);
        // close() never touches the window.
        f.controller.close();
        QVERIFY(window->isVisible());
        // isShown() covers the detached window too, so it stays true although the popover is
        // closed.
        QVERIFY(f.controller.isShown());

        // Closing the window ends the detached state and keeps the window.
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(!f.model.isDetached());
        QVERIFY(!f.controller.isShown());
        // Closing the window saves its geometry at once, without waiting for the controller to be
        // destroyed.
        QVERIFY(QSettings(QStringLiteral("brackenfold"), QStringLiteral("Tallybird"))
                    .contains(QLatin1String(PopoverController::geometryKey)));
        f.ms += 1000;
        f.controller.toggle(topAnchor);
        QVERIFY(f.popup()->isVisible());
        QVERIFY(pin->isVisible());
        pin->click();
        // The same widget as before: the window was hidden by closing and is used again for the
        // next detaching.
        QCOMPARE(f.controller.detachedWindow(), window);
    }

    void detachWithoutPopoverCentresOrRestores()
    {
        {
            Fixture f;
            // Detaches through the model, with no popover ever opened and so no place to take
            // over. With the settings cleared by init(), no saved geometry exists either, and the
            // window goes to the middle of the screen.
            f.model.detach();
            QWidget *window = f.controller.detachedWindow();
            QVERIFY(window->isVisible());
            const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
            // Two pixels of difference are allowed, since halving odd sizes rounds and the frame
            // adds its own.
            QVERIFY2(std::abs(window->frameGeometry().center().x() - available.center().x()) <= 2,
                     qPrintable(QStringLiteral("%1 %2").arg(window->frameGeometry().center().x()).arg(available.center().x())));
            window->move(33, 44);
            // Closing writes the position (33, 44) to the settings. The block then ends, so the
            // second fixture can know it from there alone.
            window->close();
        }
        // A new run restores the saved geometry.
        Fixture again;
        again.model.detach();
        // init() does not run between the two fixtures, as they are in one test function. The
        // position therefore comes from the settings written above and not from centring.
        QCOMPARE(again.controller.detachedWindow()->pos(), QPoint(33, 44));
    }
};

// Makes a main function with an application object and runs the slots. The include after it is
// needed because the class with Q_OBJECT stands in this source file and not in a header.
QTEST_MAIN(TestPopoverController)
#include "tst_PopoverController.moc"
