// German texts come from the application library's resources.
// test-libs: App
// The setup wizard as a user sees it in its window: a picture of every step
// is kept, with five accounts and with none, drawn without style sheets;
// every point shows its symbol,
// signed-in accounts are green with their check mark (the name in a shade
// that reads), and nothing reaches
// past the window's edge.

#include "SettingsModelTestData.h"
#include "TextContrast.h"
#include "WidgetLook.h"

#include "AppUI/Settings/SetupWizard.h"
#include "AppUI/Widgets/PopoverPalette.h"
#include "Platform/Gui/DesktopAppearance.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

using namespace SettingsModelTestData;
using AppUI::SetupStep;
using AppUI::SetupWizard;
using UsageCore::ProviderID;

namespace {

UsageEngine::AccountList fiveAccounts()
{
    return {
        account(QStringLiteral("a1"), ProviderID::claude,
                QStringLiteral("maximilian.oberhuber-schwarzenegger@research-lab.example.com"),
                QStringLiteral("Research group shared subscription")),
        account(QStringLiteral("a2"), ProviderID::claude, QStringLiteral("personal.account.with.a.long.address@example.org")),
        account(QStringLiteral("a3"), ProviderID::claude, QStringLiteral("third.claude.account@example.net")),
        account(QStringLiteral("a4"), ProviderID::codex,
                QStringLiteral("engineering-team-codex-seat-number-seven@company.example")),
        account(QStringLiteral("a5"), ProviderID::codex, QStringLiteral("codex.second@example.com"),
                QStringLiteral("Evenings")),
    };
}

bool drawn(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

struct Shown {
    Fixture fixture;
    SetupWizard wizard;

    explicit Shown(const UsageEngine::AccountList &accounts, SetupStep step)
        : fixture(accounts)
        , wizard(fixture.model.get(), step, [] {})
    {
        wizard.resize(SetupWizard::wizardWidth, SetupWizard::wizardHeight);
        wizard.show();
        WidgetLook::settle();
    }
};

} // namespace

class TestSetupWizardLook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("No image for the symbol")));
    }

    void steps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("accounts");
        QTest::newRow("welcome") << int(SetupStep::welcome) << true;
        QTest::newRow("signIn") << int(SetupStep::signIn) << true;
        QTest::newRow("menuBar") << int(SetupStep::menuBar) << true;
        QTest::newRow("finish") << int(SetupStep::finish) << true;
        QTest::newRow("signIn-none") << int(SetupStep::signIn) << false;
        QTest::newRow("finish-none") << int(SetupStep::finish) << false;
    }
    void steps()
    {
        QFETCH(int, step);
        QFETCH(bool, accounts);
        Shown shown(accounts ? fiveAccounts() : UsageEngine::AccountList{}, SetupStep(step));
        QVERIFY(!WidgetLook::saveGrab(&shown.wizard, QStringLiteral("setup-%1").arg(QLatin1String(QTest::currentDataTag())))
                     .isEmpty());
        const QStringList past = WidgetLook::overflowing(&shown.wizard);
        QVERIFY2(past.isEmpty(), qPrintable(past.join(u' ')));
        // Drawn without style sheets: the first one set anywhere brings in
        // Qt's style sheet machinery, half a megabyte for a first start.
        for (QWidget *widget : shown.wizard.findChildren<QWidget *>())
            QVERIFY2(widget->styleSheet().isEmpty(), qPrintable(widget->objectName()));
        // Every symbol of the step is drawn.
        const auto labels = shown.wizard.findChildren<QLabel *>();
        int symbols = 0;
        for (QLabel *label : labels) {
            if (!label->isVisibleTo(&shown.wizard))
                continue;
            QVERIFY(label->text() != QStringLiteral("\u2022"));
            if (!label->property("symbol").isValid())
                continue;
            ++symbols;
            QVERIFY2(drawn(label->pixmap()), qPrintable(label->property("symbol").toString()));
        }
        if (SetupStep(step) != SetupStep::menuBar)
            QVERIFY(symbols > 0);
    }

    // While a sign-in waits for the keyring the page says what is asked,
    // where, and what happens then, naming KDE Wallet where that is the
    // keyring; it fits the window in either language.
    void keyringWaitNote_data()
    {
        QTest::addColumn<bool>("kwallet");
        QTest::addColumn<bool>("german");
        QTest::newRow("secret-service") << false << false;
        QTest::newRow("kwallet") << true << false;
        QTest::newRow("secret-service-de") << false << true;
        QTest::newRow("kwallet-de") << true << true;
    }
    void keyringWaitNote()
    {
        QFETCH(bool, kwallet);
        QFETCH(bool, german);
        QTranslator translator;
        if (german) {
            QVERIFY(translator.load(QStringLiteral(":/i18n/tallybird_de.qm")));
            QCoreApplication::installTranslator(&translator);
        }
        const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
        const QByteArray version = qgetenv("KDE_SESSION_VERSION");
        const auto restore = qScopeGuard([&] {
            QCoreApplication::removeTranslator(&translator);
            qputenv("XDG_CURRENT_DESKTOP", desktop);
            qputenv("KDE_SESSION_VERSION", version);
        });
        qputenv("XDG_CURRENT_DESKTOP", kwallet ? "KDE" : "XFCE");
        qputenv("KDE_SESSION_VERSION", kwallet ? "5" : "");

        Shown shown(fiveAccounts(), SetupStep::signIn);
        shown.fixture.model->setSigningIn(true);
        shown.fixture.model->setSigningInProvider(ProviderID::claude);
        shown.fixture.model->setWaitingForKeyring(true);
        WidgetLook::settle();
        auto *note = shown.wizard.findChild<QLabel *>(QStringLiteral("browserNote"));
        QVERIFY(note);
        QCOMPARE(note->text().contains(german ? QStringLiteral("KDE-Passwortspeicher") : QStringLiteral("KDE Wallet")),
                 kwallet);
        QVERIFY(!WidgetLook::saveGrab(&shown.wizard,
                                      QStringLiteral("setup-keyring-%1").arg(QLatin1String(QTest::currentDataTag())))
                     .isEmpty());
        const QStringList past = WidgetLook::overflowing(&shown.wizard);
        QVERIFY2(past.isEmpty(), qPrintable(past.join(u' ')));
        QVERIFY(note->isVisibleTo(&shown.wizard));
        QVERIFY(note->height() >= note->heightForWidth(note->width()));
    }

    // Every text of every step reads at 4.5:1 or better (3:1 when large) on
    // light, dark and high-contrast palettes and on the dark palette taken
    // for a dark desktop, the green signed-in names too.
    void textReadsOnEveryPalette_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QPalette>("palette");
        const QList<QPair<const char *, QPalette>> palettes{
            {"light", TextContrast::light()},
            {"dark", TextContrast::dark()},
            {"highContrast", TextContrast::highContrast()},
            {"desktopDark", Platform::DesktopAppearance::darkPalette()}};
        for (const auto &[name, palette] : palettes) {
            for (SetupStep step : {SetupStep::welcome, SetupStep::signIn, SetupStep::menuBar, SetupStep::finish})
                QTest::addRow("%s-%d", name, int(step)) << int(step) << palette;
        }
    }
    void textReadsOnEveryPalette()
    {
        QFETCH(int, step);
        QFETCH(QPalette, palette);
        const QPalette original = QApplication::palette();
        const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
        QApplication::setPalette(palette);
        Shown shown(fiveAccounts(), SetupStep(step));
        int checked = 0;
        const QStringList faint = TextContrast::tooFaint(&shown.wizard, {}, &checked);
        WidgetLook::saveGrab(&shown.wizard, QStringLiteral("setup-contrast-%1").arg(QLatin1String(QTest::currentDataTag())));
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
        QVERIFY(checked > 0);
    }

    void welcomeShowsTheAppIcon()
    {
        Shown shown({}, SetupStep::welcome);
        auto *icon = shown.wizard.findChild<QLabel *>(QStringLiteral("appIcon"));
        QVERIFY(icon);
        QVERIFY(drawn(icon->pixmap()));
    }

    // A signed-in account's line: a green check mark and the name in green.
    void signedInAccountsAreGreen()
    {
        Shown shown(fiveAccounts(), SetupStep::signIn);
        const auto lines = shown.wizard.findChildren<QWidget *>(QStringLiteral("accountLine"));
        QCOMPARE(lines.size(), 5);
        for (QWidget *line : lines) {
            auto *name = line->findChild<QLabel *>(QStringLiteral("accountName"));
            QVERIFY(name);
            // The name in a shade of the green that reads on the window.
            const QColor green = AppUI::Palette::resolve(AppUI::Palette::Color::green, *name);
            const QColor ink = name->palette().color(QPalette::WindowText);
            QVERIFY2(std::abs(ink.hslHue() - green.hslHue()) <= 8, qPrintable(ink.name()));
            QVERIFY2(AppUI::Palette::contrast(ink, shown.wizard.palette().color(QPalette::Window)) >= 4.5,
                     qPrintable(ink.name()));
            QLabel *check = nullptr;
            for (QLabel *label : line->findChildren<QLabel *>())
                if (label->property("symbol").toString() == QStringLiteral("checkmark.circle.fill"))
                    check = label;
            QVERIFY(check);
            const QImage image = check->pixmap().toImage();
            bool greenDrawn = false;
            for (int y = 0; y < image.height() && !greenDrawn; ++y)
                for (int x = 0; x < image.width() && !greenDrawn; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    greenDrawn = c.alpha() == 255 && c.rgb() == green.rgb();
                }
            QVERIFY(greenDrawn);
        }
    }
};

QTEST_MAIN(TestSetupWizardLook)
#include "tst_SetupWizardLook.moc"
