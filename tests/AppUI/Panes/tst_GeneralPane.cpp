// The General pane and its language section, over a settings model with a
// fake login item and a language override kept in a private settings file.

#include "AccountsMenuBarPaneHarness.h"
#include "AppUI/Panes/GeneralPane.h"
#include "AppUI/Panes/LanguageSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

using namespace PaneHarness;
using UsageEngine::AppSettings;

// Most tests build a fresh harness with a settings model and a fake login item, put a pane or a
// bare language section on top, find the child widgets by object name and drive them as a user
// would. Results are read in two places: in what the widgets show, and in what reached the model,
// the login item or the settings store. The language tests share one piece of state across
// sections, the language choice this run started with, so it is reset before each test.
class TestGeneralPane : public QObject {
    Q_OBJECT

private:
    static AppSettings withInterval(double seconds)
    {
        AppSettings settings;
        settings.setRefreshInterval(seconds);
        return settings;
    }

    // Each call gets its own file, language-1.ini, language-2.ini and so on, so no test sees an
    // override another one stored. The shared pointer lets a test keep reading the store that it
    // hands to AppLanguage.
    static std::shared_ptr<QSettings> defaults()
    {
        static int counter = 0;
        auto settings = std::make_shared<QSettings>(
            QDir::tempPath() + QStringLiteral("/language-%1.ini").arg(++counter), QSettings::IniFormat);
        // The counter starts again with each process, so a file of the same name may be left from
        // an earlier run.
        settings->clear();
        return settings;
    }

    // Picks the entry whose item data equals the tag, not its text. A failed check leaves only
    // this helper, and the calling test goes on, though it is marked as failed.
    static void choose(QComboBox *combo, const QVariant &tag)
    {
        const int index = combo->findData(tag);
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        // QComboBox sends activated only for a user's pick, not for setCurrentIndex, so the signal
        // is sent by hand.
        Q_EMIT combo->activated(index);
    }

    static QStringList tags(QComboBox *combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out.append(combo->itemData(i).toString());
        return out;
    }

    static QStringList texts(QComboBox *combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out.append(combo->itemText(i));
        return out;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Without it, the choice
    // recorded by the first language section would decide the restart prompt in later tests.
    void init() { AppUI::LanguageSection::resetLaunchedChoice(); }

    // Whole multiples of 60 read as minutes, with the singular for one, and there is no step up to
    // hours. Anything else stays in seconds: 90 is one and a half minutes, so it reads "90
    // seconds".
    void describe_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("60") << 60.0 << QStringLiteral("1 minute");
        QTest::newRow("120") << 120.0 << QStringLiteral("2 minutes");
        QTest::newRow("3600") << 3600.0 << QStringLiteral("60 minutes");
        QTest::newRow("90") << 90.0 << QStringLiteral("90 seconds");
        QTest::newRow("30") << 30.0 << QStringLiteral("30 seconds");
        // Rounding would give 91 here, so this row tells cutting from rounding.
        QTest::newRow("90.5 is cut") << 90.5 << QStringLiteral("90 seconds");
        QTest::newRow("45") << 45.0 << QStringLiteral("45 seconds");
    }

    void describe()
    {
        QFETCH(double, seconds);
        QFETCH(QString, label);
        QCOMPARE(AppUI::GeneralPane::describe(seconds), label);
    }

    // A current interval that is not among the six standard ones is inserted in ascending order:
    // 45 goes to the front, 90 between 60 and 120, 3600 to the end. 300 is already offered and
    // must not appear twice.
    void intervalChoices_data()
    {
        QTest::addColumn<double>("current");
        QTest::addColumn<QList<double>>("choices");
        QTest::newRow("offered") << 300.0 << QList<double>{60, 120, 300, 600, 900, 1800};
        QTest::newRow("45") << 45.0 << QList<double>{45, 60, 120, 300, 600, 900, 1800};
        QTest::newRow("90") << 90.0 << QList<double>{60, 90, 120, 300, 600, 900, 1800};
        QTest::newRow("3600") << 3600.0 << QList<double>{60, 120, 300, 600, 900, 1800, 3600};
    }

    void intervalChoices()
    {
        QFETCH(double, current);
        QFETCH(QList<double>, choices);
        QCOMPARE(AppUI::GeneralPane::intervalChoices(current), choices);

        Harness harness({}, {}, withInterval(current));
        // A plain widget fills the place of the language section wherever a test does not look at
        // it.
        AppUI::GeneralPane pane(harness.model.get(), new QWidget);
        auto *picker = pane.findChild<QComboBox *>(QStringLiteral("refreshIntervalPicker"));
        QCOMPARE(picker->count(), choices.size());
        // An interval set outside the pane, such as 45, must be selected as it is and not replaced
        // by a neighbour.
        QCOMPARE(picker->currentData().toDouble(), current);
    }

    void choosingAnIntervalReportsOnce()
    {
        Harness harness;
        AppUI::GeneralPane pane(harness.model.get(), new QWidget);
        pane.show();
        auto *picker = pane.findChild<QComboBox *>(QStringLiteral("refreshIntervalPicker"));
        QCOMPARE(texts(picker).first(), QStringLiteral("1 minute"));
        choose(picker, 900.0);
        // The helper both moves the index and sends activated, so a pane that acted on both
        // signals would record two changes here.
        QCOMPARE(harness.settingsChanges.size(), 1);
        QCOMPARE(harness.model->settings().refreshInterval(), 900.0);
        QCOMPARE(picker->currentData().toDouble(), 900.0);
    }

    void popoverLayoutSegments()
    {
        Harness harness;
        AppUI::GeneralPane pane(harness.model.get(), new QWidget);
        pane.show();
        auto *cards = pane.findChild<QToolButton *>(QStringLiteral("popoverLayout_cards"));
        auto *list = pane.findChild<QToolButton *>(QStringLiteral("popoverLayout_list"));
        QCOMPARE(cards->text(), QStringLiteral("Cards"));
        QVERIFY(cards->isChecked() && !list->isChecked());
        // A real click sends the button's own signals, so no hand-sent signal is needed. The two
        // segments exclude each other: checking one unchecks the other.
        list->click();
        QCOMPARE(harness.settingsChanges.size(), 1);
        QCOMPARE(harness.model->settings().popoverLayout, UsageEngine::PopoverLayout::list);
        QVERIFY(list->isChecked() && !cards->isChecked());
    }

    void clockStyle()
    {
        Harness harness;
        AppUI::GeneralPane pane(harness.model.get(), new QWidget);
        auto *clock = pane.findChild<QComboBox *>(QStringLiteral("clockStylePicker"));
        QCOMPARE(texts(clock),
                 (QStringList{QStringLiteral("System Setting"), QStringLiteral("12-Hour"), QStringLiteral("24-Hour")}));
        // The picker's tags are strings, while the model holds an enum value; the next checks
        // cover the translation one way, and the change made through the model covers the other.
        choose(clock, QStringLiteral("twentyFourHour"));
        QCOMPARE(harness.settingsChanges.size(), 1);
        QCOMPARE(harness.model->settings().clockStyle, UsageCore::ClockStyle::twentyFourHour);

        // A change made elsewhere shows at once.
        harness.model->update([](AppSettings &s) { s.clockStyle = UsageCore::ClockStyle::twelveHour; });
        // This pane is never shown, so the new value must come from the model's change and not
        // from a refresh on showing.
        QCOMPARE(clock->currentData().toString(), QStringLiteral("twelveHour"));
    }

    // A save of the settings that failed and waits says so at the top of the
    // pane until it lands.
    void failedSaveShowsAtTheTop()
    {
        Harness harness;
        AppUI::GeneralPane pane(harness.model.get(), new QWidget);
        pane.resize(560, 700);
        pane.show();
        auto *line = pane.findChild<QLabel *>(QStringLiteral("saveProblem"));
        // A widget counts as visible only when its parents are shown too, so the pane has to be
        // shown before this check means anything.
        QVERIFY(line && !line->isVisible());
        const QString text = QStringLiteral("Couldn't save settings: No space left on device");
        harness.model->setSaveProblem(AppUI::SettingsModel::SavedDocument::settings, text);
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), text);
        WidgetLook::saveGrab(&pane, QStringLiteral("general-pane-save-problem"));
        // The pane's share of the settings window at its smallest.
        pane.resize(480, 480);
        WidgetLook::saveGrab(&pane, QStringLiteral("general-pane-save-problem-narrow"));
        // An empty optional for the same document clears the problem, and the line hides again.
        harness.model->setSaveProblem(AppUI::SettingsModel::SavedDocument::settings, std::nullopt);
        QVERIFY(!line->isVisible());
    }

    void openAtLoginShowsTheSystemsAnswer()
    {
        Harness harness;
        AppUI::GeneralPane pane(harness.model.get(), new QWidget);
        auto *toggle = pane.findChild<QCheckBox *>(QStringLiteral("openAtLoginToggle"));

        // Shown: the state is read again.
        harness.loginItem->currentStatus = Platform::LoginItem::Status::enabled;
        // The status was changed after the pane was built, so a state read only at construction
        // would miss it.
        pane.show();
        QVERIFY(toggle->isChecked());

        // Switching off fails: the toggle returns to what the system says.
        harness.loginItem->failure = QStringLiteral("read-only");
        toggle->click();
        // Exactly one request, to switch off. Putting the toggle back after the failure must not
        // send a second one to switch on.
        QCOMPARE(harness.loginItem->calls, QList<bool>{false});
        QVERIFY(toggle->isChecked());

        harness.loginItem->failure.clear();
        harness.loginItem->currentStatus = Platform::LoginItem::Status::notRegistered;
        toggle->click(); // unchecked → checked; the fake keeps saying "not registered"
        // The second entry shows that the click reached the login item. The toggle then follows
        // the reported status, not the position the click gave it.
        QCOMPARE(harness.loginItem->calls.size(), 2);
        QVERIFY(!toggle->isChecked());
    }

    // With no extra languages there is nothing to choose between, so the section hides itself. The
    // popover section's visibility proves that the pane is on screen and the language section is
    // hidden on its own account.
    void languageSectionHiddenWithOneLanguage()
    {
        Harness harness;
        AppUI::LanguageSection *section =
            new AppUI::LanguageSection(AppUI::AppLanguage(defaults(), QStringList{}), [] {});
        AppUI::GeneralPane pane(harness.model.get(), section);
        pane.show();
        QVERIFY(!section->isVisible());
        QVERIFY(pane.findChild<QWidget *>(QStringLiteral("popoverSection"))->isVisible());
    }

    void languagePickAndRestartPrompt()
    {
        Harness harness;
        std::shared_ptr<QSettings> store = defaults();
        int relaunches = 0;
        // The callback stands in for restarting the program: it only counts, so the same run goes
        // on afterwards.
        auto *section = new AppUI::LanguageSection(AppUI::AppLanguage(store, QStringList{QStringLiteral("de")}),
                                                   [&relaunches] { ++relaunches; });
        AppUI::GeneralPane pane(harness.model.get(), section);
        pane.resize(560, 700);
        pane.show();
        auto *picker = section->findChild<QComboBox *>(QStringLiteral("languagePicker"));
        auto *prompt = section->findChild<QWidget *>(QStringLiteral("restartPrompt"));
        QVERIFY(section->isVisible());
        // Only German is passed in; the system entry and English are put ahead of it.
        QCOMPARE(tags(picker), (QStringList{QStringLiteral("system"), QStringLiteral("en"), QStringLiteral("de")}));
        QCOMPARE(texts(picker).at(2), QStringLiteral("Deutsch"));
        // The name in brackets depends on the machine's language, so only the start is compared.
        QVERIFY(texts(picker).first().startsWith(QStringLiteral("System (")));
        QCOMPARE(picker->currentData().toString(), QStringLiteral("system"));
        QVERIFY(!prompt->isVisible());

        choose(picker, QStringLiteral("de"));
        // A new AppLanguage over the same store reads the choice back, which shows it was stored
        // and not just held by the section.
        QCOMPARE(AppUI::AppLanguage(store, QStringList{QStringLiteral("de")}).chosen(),
                 std::optional<QString>(QStringLiteral("de")));
        QVERIFY(prompt->isVisible());
        WidgetLook::saveGrab(&pane, QStringLiteral("general-pane"));
        section->findChild<QPushButton *>(QStringLiteral("restartButton"))->click();
        // One call after both the pick and the button press: picking a language alone must not
        // restart.
        QCOMPARE(relaunches, 1);

        choose(picker, QStringLiteral("system"));
        // Following the system is stored as no override at all, so the result is an empty optional
        // and not the text "system".
        QCOMPARE(AppUI::AppLanguage(store, QStringList{QStringLiteral("de")}).chosen(), std::optional<QString>());
        QVERIFY(!prompt->isVisible());
    }

    void promptComparesWithTheLanguageOfThisRun()
    {
        std::shared_ptr<QSettings> store = defaults();
        const AppUI::AppLanguage language(store, QStringList{QStringLiteral("de")});
        {
            AppUI::LanguageSection first(language, [] {});
            first.show();
            // The picker's index is left alone here, so the section has to use the index carried
            // by the signal.
            Q_EMIT first.findChild<QComboBox *>(QStringLiteral("languagePicker"))
                ->activated(first.findChild<QComboBox *>(QStringLiteral("languagePicker"))->findData(QStringLiteral("de")));
            QVERIFY(first.showsRestartPrompt());
        }
        // Built again (the pane selected anew): German is stored now, but
        // this run still speaks the language it started with.
        AppUI::LanguageSection again(language, [] {});
        QCOMPARE(again.pickerValue(), QStringLiteral("de"));
        // The starting choice outlives the first section. If each section recorded its own, this
        // one would take German as the start and show no prompt.
        QVERIFY(again.showsRestartPrompt());
    }

    // Started following the system, which speaks English: choosing English
    // itself changes nothing the next start would show, so no prompt; German
    // does ask, and going back to English takes the prompt away again.
    void sameLanguageAsksNoRestart()
    {
        std::shared_ptr<QSettings> store = defaults();
        AppUI::LanguageSection section(AppUI::AppLanguage(store, QStringList{QStringLiteral("de")}), [] {});
        section.show();
        auto *picker = section.findChild<QComboBox *>(QStringLiteral("languagePicker"));
        auto *prompt = section.findChild<QWidget *>(QStringLiteral("restartPrompt"));
        // The rest of the test relies on the system entry resolving to English.
        QCOMPARE(picker->itemText(0), QStringLiteral("System (English)"));
        choose(picker, QStringLiteral("en"));
        QCOMPARE(AppUI::AppLanguage(store).chosen(), std::optional<QString>(QStringLiteral("en")));
        // The stored choice did change, from none to English, so the prompt must compare the
        // resulting languages and not the stored values.
        QVERIFY(!section.showsRestartPrompt());
        QVERIFY(!prompt->isVisible());
        choose(picker, QStringLiteral("de"));
        QVERIFY(prompt->isVisible());
        choose(picker, QStringLiteral("en"));
        QVERIFY(!prompt->isVisible());
    }

    void storedOverrideAtLaunch()
    {
        std::shared_ptr<QSettings> store = defaults();
        AppUI::AppLanguage language(store, QStringList{QStringLiteral("de")});
        // Stored before any section exists, so German counts as the language this run started with
        // and needs no prompt.
        language.setChosen(QStringLiteral("de"));
        AppUI::LanguageSection section(language, [] {});
        section.show();
        QCOMPARE(section.pickerValue(), QStringLiteral("de"));
        QVERIFY(!section.showsRestartPrompt());
        auto *picker = section.findChild<QComboBox *>(QStringLiteral("languagePicker"));
        Q_EMIT picker->activated(picker->findData(QStringLiteral("system")));
        // This object was made before the pick and still sees the override gone, because the
        // section writes to the same store.
        QVERIFY(!language.chosen().has_value());
        QVERIFY(section.showsRestartPrompt());
    }
};

// Supplies main with the application object that widgets need, then runs the private slots as
// tests. The moc include has to follow because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestGeneralPane)
#include "tst_GeneralPane.moc"
