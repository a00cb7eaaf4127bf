// Deutsch chosen as the interface language on a system whose locale is C
// (LANG=C): the program installs its translations as it does at start, and
// then dates and numbers read in German as the texts do, key names are the
// ones the menus show ("Strg"), the refresh interval menu has a grammatical
// title and the proposed export file name is German too.
#include "AppUI/Panes/HistoryWindowsSection.h"
#include "AppUI/Panes/ShortcutsPane.h"
#include "AppUI/Settings/AppLanguage.h"
#include "AppUI/Settings/SettingsModel.h"
#include "Persistence/UserDefaults.h"
#include "Shortcuts/KeyCombo.h"
#include "UsageCore/Decimal.h"
#include "UsageCore/Iso8601.h"
#include "UsageCore/UsageFormat.h"
#include "UsageEngine/UsageStore.h"
#include "menu/StatusMenu.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTest>

namespace {

// Thursday, 17 December 2026, 16:20 in the test's zone (UTC).
const double resetAt = 1797524400;

const Platform::MenuItem *findItem(const Platform::MenuModel &menu, const QString &title)
{
    for (const Platform::MenuItem &item : menu.items) {
        if (item.title == title)
            return &item;
    }
    return nullptr;
}

} // namespace

class GermanOnCLocaleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(UsageCore::Iso8601::format(resetAt).value_or(QString()), QStringLiteral("2026-12-17T16:20:00Z"));
        // The system says nothing about language or region.
        QCOMPARE(QLocale::system().language(), QLocale::C);
        std::unique_ptr<QSettings> defaults = Persistence::UserDefaults::open();
        defaults->setValue(QStringLiteral("language"), QStringLiteral("de"));
        QCOMPARE(AppUI::AppLanguage::installTranslations(*qApp, *defaults), QStringLiteral("de"));
    }

    void datesAndNumbersFollowTheInterfaceLanguage()
    {
        QCOMPARE(QLocale().language(), QLocale::German);

        // The History pane's window list.
        UsageEngine::UsageWindowSummary window;
        window.firstSample = resetAt - 3600;
        window.resetsAt = resetAt;
        QCOMPARE(AppUI::HistoryWindowsSection::windowLabel(window, resetAt + 60),
                 QStringLiteral("Zurückgesetzt 17.12.2026, 16:20"));

        // Reset times of the popover and the menus, in the 24-hour German clock.
        QCOMPARE(UsageCore::UsageFormat::resetTime(resetAt, resetAt - 30 * 86400, UsageCore::ClockStyle::system,
                                                   QTimeZone::utc()),
                 QStringLiteral("17. Dez., 16:20"));
        // Money with German grouping and decimal comma.
        QCOMPARE(UsageCore::UsageFormat::money(UsageCore::Decimal::fromString(QStringLiteral("1234.5")).value(),
                                               QStringLiteral("USD")),
                 QStringLiteral("1.234,50\u00A0$"));
    }

    void keyNamesAreTheMenusOnes()
    {
        // As a menu shows Ctrl+R: "Strg+R".
        QCOMPARE(QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText), QStringLiteral("Strg+R"));
        const Shortcuts::KeyCombo combo{40, Shortcuts::KeyCombo::controlKey | Shortcuts::KeyCombo::optionKey};
        QCOMPARE(combo.displayString(), QStringLiteral("Strg+Alt+K"));

        AppUI::ShortcutsPane pane(nullptr);
        const auto *footer = pane.findChild<QLabel *>(QStringLiteral("shortcutsFooter"));
        QVERIFY(footer);
        QCOMPARE(footer->text(), QStringLiteral("Klicken Sie in ein Feld und drücken Sie die Tasten. Verwenden Sie "
                                                "Super, Strg oder Alt (oder eine Funktionstaste). Esc bricht ab, "
                                                "Entf löscht."));
    }

    void refreshIntervalMenuTitle()
    {
        UsageEngine::UsageStore store;
        store.setAccounts({UsageEngine::Account(UsageCore::AccountID(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001")),
                                                UsageCore::ProviderID::claude, QStringLiteral("ada@example.com"),
                                                std::nullopt, false, Auth::CredentialOrigin::app, std::nullopt, 0)});
        App::StatusMenu::Sources sources;
        sources.store = &store;
        sources.delayUntilNextTick = [] { return 0.0; };
        sources.settings = [] { return UsageEngine::AppSettings(); };
        sources.isSigningIn = [] { return false; };
        sources.isWaitingForKeyring = [] { return false; };
        sources.launchers = [] { return ClaudeCodeIntegration::LauncherSettings(); };
        sources.now = [] { return resetAt; };
        Platform::MenuModel menu;
        App::StatusMenu(sources, App::StatusMenu::Actions()).build(menu);
        const Platform::MenuItem *interval = findItem(menu, QStringLiteral("Aktualisierungsintervall"));
        QVERIFY(interval);
        QVERIFY(interval->submenu);
        // The menu's own key names are the ones the Shortcuts pane uses.
        const Platform::MenuItem *refresh = findItem(menu, QStringLiteral("Jetzt aktualisieren"));
        QVERIFY(refresh);
        QCOMPARE(refresh->key.toString(QKeySequence::NativeText),
                 Shortcuts::KeyCombo::modifierName(Qt::ControlModifier) + QStringLiteral("+R"));
    }

    void exportFileName()
    {
        QCOMPARE(AppUI::SettingsModel::proposedExportName(AppUI::SettingsModel::ExportFormat::csv, resetAt),
                 QStringLiteral("Tallybird-Verlauf 2026-12-17.csv"));
        QCOMPARE(AppUI::SettingsModel::proposedExportName(AppUI::SettingsModel::ExportFormat::json, resetAt),
                 QStringLiteral("Tallybird-Verlauf 2026-12-17.json"));
    }
};

int main(int argc, char **argv)
{
    // A system without language or region, as on a bare server or in a
    // container.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    qunsetenv("LANGUAGE");
    QApplication application(argc, argv);
    GermanOnCLocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_GermanOnCLocale.moc"
