// The popover as a user sees it with five accounts with long names, in the
// card and the list layout: a picture of each is kept, every symbol is
// drawn and nothing reaches past the popover's edge.
// test-env: dbus
// German texts come from the application library's resources.
// test-libs: App

#include "FakeSettingsPortal.h"
#include "PopoverTestData.h"
#include "PopoverWidgetSupport.h"
#include "TextContrast.h"
#include "WidgetLook.h"

#include "AppUI/Popover/AccountTab.h"
#include "AppUI/Popover/AccountTabs.h"
#include "AppUI/Popover/CardFrame.h"
#include "AppUI/Popover/Dashboard.h"
#include "AppUI/Popover/IconButton.h"
#include "AppUI/Popover/PopoverController.h"
#include "AppUI/Popover/PopoverModel.h"
#include "AppUI/Popover/PopoverView.h"
#include "AppUI/Widgets/FitLabel.h"
#include "AppUI/Widgets/SymbolLabel.h"
#include "AppUI/Widgets/Symbols.h"
#include "Platform/Gui/DesktopAppearance.h"
#include "Platform/Gui/FakeStatusBar.h"
#include "UsageEngine/UsageStore.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

#include <span>

using namespace AppUI;
using UsageCore::AccountID;
using UsageCore::ProviderID;

namespace {

struct Fixture : PopoverFixture {
    explicit Fixture(int count = 5)
    {
        const struct {
            const char *id;
            ProviderID provider;
            const char *label;
            const char *nickname;
        } accounts[] = {
            {"a1", ProviderID::claude, "maximilian.oberhuber-schwarzenegger@research-lab.example.com",
             "Research group shared subscription"},
            {"a2", ProviderID::claude, "personal.account.with.a.long.address@example.org", nullptr},
            {"a3", ProviderID::codex, "engineering-team-codex-seat-number-seven@company.example", nullptr},
            {"a4", ProviderID::codex, "codex.second@example.com", "Evenings"},
            {"a5", ProviderID::console, "billing-and-invoices@organisation.example", "API console"},
        };
        UsageEngine::AccountList list;
        for (const auto &a : std::span(accounts, count))
            list.append(PopoverTestData::account(QString::fromLatin1(a.id), a.provider, QString::fromLatin1(a.label),
                                                 a.nickname ? std::optional(QString::fromLatin1(a.nickname))
                                                            : std::nullopt));
        store.setAccounts(list);
        for (const auto &a : std::span(accounts, count))
            store.record(PopoverTestData::snapshotFor(AccountID(QString::fromLatin1(a.id)), a.provider));
    }

    PopoverView &showIn(UsageEngine::PopoverLayout layout)
    {
        model.setLayout(layout);
        view.reset();
        PopoverView &shown = show();
        WidgetLook::settle();
        return shown;
    }
};

// What reaches past the popover's edge; the tab strip scrolls its own tabs.
QStringList overflowing(QWidget *root)
{
    return WidgetLook::overflowing(root, [](const QWidget *w) { return qobject_cast<const AccountTabs *>(w) != nullptr; });
}

// The colour of text drawn by the popover's own widgets: a fit label's
// colour, and for a tab the pixel of its picture that stands out most from
// the tab's background.
std::optional<QColor> customTextColor(const QWidget *widget)
{
    if (auto *label = qobject_cast<const FitLabel *>(widget))
        return label->text().isEmpty() ? std::nullopt : std::optional(label->color());
    if (auto *tab = qobject_cast<const AccountTab *>(widget)) {
        const QImage picture = const_cast<AccountTab *>(tab)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage behind(picture.size(), QImage::Format_RGB32);
        behind.fill(tab->palette().color(QPalette::Window));
        const QColor background = TextContrast::backgroundIn(picture, picture.rect());
        QColor best = background;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (TextContrast::ratio(c, background) > TextContrast::ratio(best, background))
                    best = c;
            }
        return best;
    }
    return std::nullopt;
}

QPalette paletteNamed(const QString &name)
{
    if (name == QStringLiteral("dark"))
        return TextContrast::dark();
    if (name == QStringLiteral("highContrast"))
        return TextContrast::highContrast();
    return TextContrast::light();
}

// The texts of the cards of `view` whose drawn pixels reach less than 4.5:1
// against the card they stand on, as "name 4.29:1 #6a6a6a on #e5e5e5".
QStringList faintPixelsOnCards(PopoverView &view)
{
    QStringList faint;
    const QImage picture = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = picture.width() / qreal(std::max(1, view.width()));
    for (CardFrame *card : view.findChildren<CardFrame *>()) {
        if (!card->isVisibleTo(&view))
            continue;
        const QRect cardArea(card->mapTo(&view, QPoint(0, 0)) * scale, card->size() * scale);
        const QColor background = TextContrast::backgroundIn(picture, cardArea);
        for (QWidget *text : card->findChildren<QWidget *>()) {
            const auto *label = qobject_cast<QLabel *>(text);
            const auto *fit = qobject_cast<FitLabel *>(text);
            if (!text->isVisibleTo(&view) || !(label ? !label->text().isEmpty() : fit && !fit->text().isEmpty()))
                continue;
            const QRect area(text->mapTo(&view, QPoint(0, 0)) * scale, text->size() * scale);
            const QColor ink = TextContrast::inkIn(picture, area, background);
            const qreal value = TextContrast::ratio(ink, background);
            if (value + 0.005 < 4.5)
                faint.append(QStringLiteral("%1 %2:1 %3 on %4")
                                 .arg(text->objectName())
                                 .arg(value, 0, 'f', 2)
                                 .arg(ink.name(), background.name()));
        }
    }
    return faint;
}

// Every text of every account's tab that reads at less than 4.5:1 (3:1 when
// large) in a picture of `view`, by its colour and, on the cards, by the
// pixels drawn; `checked` counts the texts measured.
QStringList faintOnEveryTab(PopoverView &view, int &checked)
{
    QStringList faint;
    auto *tabs = view.findChild<AccountTabs *>(QStringLiteral("accountTabs"));
    if (!tabs)
        return {QStringLiteral("no tabs")};
    for (AccountTab *tab : tabs->tabs()) {
        tab->click();
        WidgetLook::settle();
        for (const QString &text : TextContrast::tooFaint(&view, customTextColor, &checked) + faintPixelsOnCards(view))
            faint.append(tab->objectName() + QStringLiteral(": ") + text);
    }
    return faint;
}

// Whether `shown` is `whole`, or `whole` cut at its end (`ElideRight`) or in
// its middle (`ElideMiddle`) with "…" in place of what is left out.
bool isCutFrom(const QString &shown, const QString &whole, Qt::TextElideMode mode)
{
    if (shown == whole)
        return true;
    const QString dots = QStringLiteral("\u2026");
    if (mode == Qt::ElideRight)
        return shown.endsWith(dots) && shown.size() > 1 && whole.startsWith(shown.chopped(1));
    const qsizetype at = shown.indexOf(dots);
    return at > 0 && at < shown.size() - 1 && whole.startsWith(shown.left(at))
           && whole.endsWith(shown.mid(at + 1));
}

// The colour most of a picture of `widget` shows.
QColor backgroundOf(QWidget *widget)
{
    const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return TextContrast::backgroundIn(picture, picture.rect());
}

bool scrollBarShown(QWidget *root)
{
    auto *scroll = root->findChild<QScrollArea *>(QStringLiteral("accountScrollArea"));
    return scroll && scroll->verticalScrollBar()->isVisible();
}

} // namespace

class TestPopoverLook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("No image for the symbol")));
    }

    void layouts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("name");
        QTest::newRow("cards") << int(UsageEngine::PopoverLayout::cards) << "cards";
        QTest::newRow("list") << int(UsageEngine::PopoverLayout::list) << "list";
    }
    void layouts()
    {
        QFETCH(int, layout);
        QFETCH(QString, name);
        Fixture f;
        PopoverView &view = f.showIn(UsageEngine::PopoverLayout(layout));
        QVERIFY(!WidgetLook::saveGrab(&view, QStringLiteral("popover-%1-five-accounts").arg(name)).isEmpty());
        auto *tabs = view.findChild<AccountTabs *>(QStringLiteral("accountTabs"));
        QVERIFY(tabs && tabs->isVisible());
        QCOMPARE(tabs->tabs().size(), 5);
        const QStringList past = overflowing(&view);
        QVERIFY2(past.isEmpty(), qPrintable(past.join(u' ')));
        // Every symbol shown has an image, no stand-in.
        const auto symbols = view.findChildren<SymbolLabel *>();
        for (SymbolLabel *symbol : symbols) {
            if (symbol->isVisibleTo(&view))
                QVERIFY2(Symbols::exists(symbol->symbol()), qPrintable(symbol->symbol()));
        }
        const auto labels = view.findChildren<QLabel *>();
        for (QLabel *label : labels)
            QVERIFY(label->text() != QStringLiteral("\u2022"));
        // The header's buttons say what they do.
        const auto buttons = view.findChildren<IconButton *>();
        QVERIFY(buttons.size() >= 2);
        for (IconButton *button : buttons) {
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->symbol()));
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->symbol()));
        }
        // Each account in turn.
        for (AccountTab *tab : tabs->tabs()) {
            tab->click();
            QCoreApplication::processEvents();
            QVERIFY2(overflowing(&view).isEmpty(), qPrintable(overflowing(&view).join(u' ')));
        }
        QVERIFY(!WidgetLook::saveGrab(&view, QStringLiteral("popover-%1-five-accounts-last").arg(name)).isEmpty());
    }

    // Every text of the popover reads at 4.5:1 or better (3:1 when large)
    // on light, dark and high-contrast palettes, in both layouts and on
    // every account's tab, also when the palette changes while it is open.
    void textReadsOnEveryPalette_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<int>("layout");
        for (const char *name : {"light", "dark", "highContrast"}) {
            QTest::addRow("%s-cards", name) << QString::fromLatin1(name) << QString::fromLatin1(name)
                                            << int(UsageEngine::PopoverLayout::cards);
            QTest::addRow("%s-list", name) << QString::fromLatin1(name) << QString::fromLatin1(name)
                                           << int(UsageEngine::PopoverLayout::list);
        }
        QTest::newRow("light-then-dark-cards") << "light" << "dark" << int(UsageEngine::PopoverLayout::cards);
        QTest::newRow("dark-then-light-list") << "dark" << "light" << int(UsageEngine::PopoverLayout::list);
    }
    void textReadsOnEveryPalette()
    {
        QFETCH(QString, start);
        QFETCH(QString, palette);
        QFETCH(int, layout);
        const QPalette original = QApplication::palette();
        const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
        QApplication::setPalette(paletteNamed(start));
        Fixture f;
        PopoverView &view = f.showIn(UsageEngine::PopoverLayout(layout));
        if (palette != start) {
            QApplication::setPalette(paletteNamed(palette));
            WidgetLook::settle();
        }
        int checked = 0;
        const QStringList faint = faintOnEveryTab(view, checked);
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
        QVERIFY(checked > 40);
        QVERIFY(!WidgetLook::saveGrab(&view, QStringLiteral("popover-contrast-%1").arg(QLatin1String(QTest::currentDataTag())))
                     .isEmpty());
    }

    // The desktop's colour scheme as its settings portal tells it: dark at
    // start, then light while the popover is open. The popover's picture
    // turns dark and light with it, and every text reads in both.
    void followsTheDesktopColorScheme()
    {
        const QPalette original = QApplication::palette();
        const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
        FakeSettingsPortal portal(1);
        QVERIFY(portal.isRegistered());
        Platform::FakeStatusBar bar;
        Platform::DesktopAppearance appearance(QDBusConnection::sessionBus(), &bar);
        Fixture f;
        PopoverView &view = f.showIn(UsageEngine::PopoverLayout::cards);
        QVERIFY(backgroundOf(&view).lightness() > 200);

        appearance.start();
        QTRY_COMPARE(appearance.appearance(), Platform::Appearance::dark);
        WidgetLook::settle();
        QVERIFY2(backgroundOf(&view).lightness() < 60, qPrintable(backgroundOf(&view).name()));
        int checked = 0;
        QStringList faint = faintOnEveryTab(view, checked);
        QVERIFY(!WidgetLook::saveGrab(&view, QStringLiteral("popover-desktop-dark")).isEmpty());
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
        QVERIFY(checked > 40);

        portal.setColorScheme(2);
        QTRY_COMPARE(appearance.appearance(), Platform::Appearance::light);
        WidgetLook::settle();
        QVERIFY2(backgroundOf(&view).lightness() > 200, qPrintable(backgroundOf(&view).name()));
        checked = 0;
        faint = faintOnEveryTab(view, checked);
        QVERIFY(!WidgetLook::saveGrab(&view, QStringLiteral("popover-desktop-light")).isEmpty());
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
        QVERIFY(checked > 40);
    }

    // The line under an account's heading names it by its display name and
    // its address. Cut to the popover's width, the two stay apart: the
    // separator shows, the name keeps its beginning and the address its
    // beginning and its domain. An account without a nickname shows its
    // address cut in the middle, as before.
    void accountLineKeepsNameAndAddressApart_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("de") << "de";
    }
    void accountLineKeepsNameAndAddressApart()
    {
        QFETCH(QString, language);
        QTranslator german;
        const auto english = qScopeGuard([&german] { QCoreApplication::removeTranslator(&german); });
        if (language == u"de") {
            QVERIFY(german.load(QStringLiteral(":/i18n/tallybird_de.qm")));
            QCoreApplication::installTranslator(&german);
        }
        Fixture f;
        PopoverView &view = f.showIn(UsageEngine::PopoverLayout::cards);
        auto *tabs = view.findChild<AccountTabs *>(QStringLiteral("accountTabs"));
        QVERIFY(tabs);
        int cut = 0;
        for (AccountTab *tab : tabs->tabs()) {
            tab->click();
            WidgetLook::settle();
            FitLabel *line = nullptr;
            for (FitLabel *shown : view.findChildren<FitLabel *>(QStringLiteral("sectionSubtitle"))) {
                if (shown->isVisible())
                    line = shown;
            }
            QVERIFY(line);
            const QString shown = line->shownText();
            const QString where = line->text() + QStringLiteral(" shown as ") + shown;
            QVERIFY2(QFontMetricsF(line->font()).horizontalAdvance(shown) <= line->width() + 1, qPrintable(where));
            const QStringList parts = line->text().split(Dashboard::subtitleSeparator());
            if (shown != line->text())
                ++cut;
            if (parts.size() == 1) {
                QVERIFY2(isCutFrom(shown, parts.first(), Qt::ElideMiddle), qPrintable(where));
                continue;
            }
            const QStringList shownParts = shown.split(Dashboard::subtitleSeparator());
            QVERIFY2(shownParts.size() == 2, qPrintable(where));
            QVERIFY2(isCutFrom(shownParts.first(), parts.first(), Qt::ElideRight), qPrintable(where));
            QVERIFY2(isCutFrom(shownParts.last(), parts.last(), Qt::ElideMiddle), qPrintable(where));
            // The name keeps a few letters at least.
            QVERIFY2(shownParts.first().size() > 4, qPrintable(where));
        }
        QVERIFY(cut >= 2);
        tabs->tabs().first()->click();
        WidgetLook::settle();
        QVERIFY(!WidgetLook::saveGrab(&view, QStringLiteral("popover-account-line-%1").arg(language)).isEmpty());
    }

    // The popover as opened under an item at the top of the screen, with one,
    // two and five accounts: it is as tall as its content and shows no
    // scroll bar while the content fits on the screen.
    void noScrollBarWhileItFits_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("layout");
        for (int count : {1, 2, 5}) {
            QTest::addRow("%d cards", count) << count << int(UsageEngine::PopoverLayout::cards);
            QTest::addRow("%d list", count) << count << int(UsageEngine::PopoverLayout::list);
        }
    }
    void noScrollBarWhileItFits()
    {
        QFETCH(int, count);
        QFETCH(int, layout);
        Fixture f(count);
        f.model.setLayout(UsageEngine::PopoverLayout(layout));
        PopoverController controller(&f.model, PopoverController::WindowKind::popup);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        controller.toggle(QRect(available.center().x(), available.top(), 24, 24));
        QWidget *popup = controller.popupWindow();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        WidgetLook::settle();
        QVERIFY(popup->height() < available.height());
        QVERIFY2(!scrollBarShown(popup), qPrintable(QStringLiteral("%1 px high").arg(popup->height())));
        const QString name = QStringLiteral("popover-%1-%2-accounts")
                                 .arg(layout == int(UsageEngine::PopoverLayout::cards) ? "cards" : "list")
                                 .arg(count);
        QVERIFY(!WidgetLook::saveGrab(popup, name).isEmpty());
        // Each account in turn, as the tabs show them.
        if (auto *tabs = popup->findChild<AccountTabs *>(QStringLiteral("accountTabs")); tabs && tabs->isVisible()) {
            for (AccountTab *tab : tabs->tabs()) {
                tab->click();
                WidgetLook::settle();
                QVERIFY2(!scrollBarShown(popup), qPrintable(tab->objectName()));
            }
        }
    }

    // Saves that fail and wait show in the footer, one line each, within
    // the popover's width.
    void saveProblemsShowInTheFooter()
    {
        Fixture f;
        const QStringList lines{QStringLiteral("Couldn't save settings: No space left on device"),
                                QStringLiteral("Couldn't save the usage history: No space left on device")};
        f.model.setSaveProblems(lines);
        PopoverView &view = f.showIn(UsageEngine::PopoverLayout::cards);
        auto *text = view.findChild<QLabel *>(QStringLiteral("saveProblemText"));
        QVERIFY(text && text->isVisible());
        QCOMPARE(text->text(), lines.join(u'\n'));
        QVERIFY2(overflowing(&view).isEmpty(), qPrintable(overflowing(&view).join(u' ')));
        QVERIFY(!WidgetLook::saveGrab(&view, QStringLiteral("popover-cards-save-problems")).isEmpty());
        f.model.setSaveProblems({});
        WidgetLook::settle();
        QVERIFY(!text->isVisible());
    }
};

QTEST_MAIN(TestPopoverLook)
#include "tst_PopoverLook.moc"
