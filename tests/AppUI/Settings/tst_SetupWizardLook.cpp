// The setup wizard as a user sees it in its window: a picture of every step
// is kept, with five accounts and with none; every point shows its symbol,
// signed-in accounts are green with their check mark, and nothing reaches
// past the window's edge.

#include "SettingsModelTestData.h"
#include "WidgetLook.h"

#include "AppUI/Settings/SetupWizard.h"
#include "AppUI/Widgets/PopoverPalette.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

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
            const QColor green = AppUI::Palette::resolve(AppUI::Palette::Color::green, *name);
            QCOMPARE(name->palette().color(QPalette::WindowText), green);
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
