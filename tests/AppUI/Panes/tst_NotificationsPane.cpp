// test-timeout: 60
#include "PanesTestFixture.h"

#include "AppUI/Panes/NotificationsPane.h"
#include "AppUI/Panes/ThresholdChip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace PanesTest;
using AppUI::NotificationsPane;

namespace {

// Drives a NotificationsPane through its child widgets and compares the outcome with the model's
// alert settings, the count of settings changes and what the pane displays. Harness joins the
// parts: it points the test-notification hook and the sound theme at its own counters, then builds
// the pane on the fixture's model. Input goes in by clicks, keys or hand-emitted signals, and
// results are read back through helpers that find children by object name or chip value. The hooks
// capture the Harness address, so it must stay where it was built, and the pane is declared after
// the fixture so that it is destroyed before the model.
struct Harness {
    Fixture fixture;
    QStringList played;
    std::unique_ptr<NotificationsPane> pane;
    int testNotifications = 0;

    explicit Harness(QStringList sounds = {QStringLiteral("bell"), QStringLiteral("complete")})
    {
        fixture.model->onTestNotification = [this] { ++testNotifications; };
        NotificationsPane::Sounds theme;
        // The list is captured by value because the constructor parameter is gone by the time the
        // pane calls this.
        theme.list = [sounds] { return sounds; };
        theme.play = [this](const QString &name) { played.append(name); };
        pane = std::make_unique<NotificationsPane>(fixture.model.get(), theme);
        pane->resize(560, 560);
    }

    // Gives the displayed thresholds from left to right. Child order need not match screen order,
    // so the chips are sorted by x, which is the reading order only while they share one row.
    QList<double> chips() const
    {
        QList<double> values;
        const auto all = pane->findChildren<AppUI::ThresholdChip *>();
        QList<AppUI::ThresholdChip *> shown;
        for (auto *chip : all) {
            // A removed chip can remain a child until events are processed, so hidden ones are
            // left out. isHidden is used rather than isVisible because it doesn't depend on the
            // pane itself being shown.
            if (!chip->isHidden())
                shown.append(chip);
        }
        std::sort(shown.begin(), shown.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
        for (auto *chip : shown)
            values.append(chip->value());
        return values;
    }

    // Matches the value exactly, which suits whole-number thresholds. Returns null when no shown
    // chip has it, and the tests use the result unchecked, so ask only for a value that is on
    // display.
    AppUI::ThresholdChip *chip(double value) const
    {
        for (auto *c : pane->findChildren<AppUI::ThresholdChip *>()) {
            if (c->value() == value && !c->isHidden())
                return c;
        }
        return nullptr;
    }

    const UsageEngine::AlertSettings &alerts() const { return fixture.model->settings().alerts; }

    void type(const QString &text)
    {
        auto *field = child<QLineEdit>(pane.get(), "newThresholdField");
        field->setText(text);
        // setText emits textChanged but not textEdited, which Qt keeps for user edits, so the
        // signal is sent by hand to imitate typing.
        Q_EMIT field->textEdited(text);
    }
    void pressReturn() { QTest::keyClick(child<QLineEdit>(pane.get(), "newThresholdField"), Qt::Key_Return); }
    QPushButton *button(const char *name) const { return child<QPushButton>(pane.get(), name); }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot with the same base name. Tests that need a pane build their own Harness, so settings and
// counters start afresh for each row.
class TestNotificationsPane : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultsShowThreeChipsWithoutTheDefaultsButton()
    {
        Harness h;
        h.pane->show();
        // Lets the layout place the chips before chips() sorts them by x.
        QCoreApplication::processEvents();
        QCOMPARE(h.chips(), (QList<double>{75, 90, 95}));
        QVERIFY(h.button("defaultThresholdsButton")->isHidden());
        QVERIFY(child<QLabel>(h.pane.get(), "noThresholdsLabel")->isHidden());
        auto *chip = h.chip(75);
        QCOMPARE(chip->findChild<QLabel *>("thresholdText")->text(), QStringLiteral("75%"));
        QCOMPARE(chip->removeButton()->accessibleName(), QStringLiteral("Remove 75%"));
        WidgetLook::saveGrab(h.pane.get(), QStringLiteral("notifications-default"));
    }

    // Goes from the defaults to an empty list and back, checking that the empty label and the
    // defaults button appear only when they apply.
    void removingEveryChipAndRestoringTheDefaults()
    {
        Harness h;
        h.pane->show();
        for (double value : {75.0, 90.0, 95.0}) {
            const int before = h.fixture.settingsChanges;
            // The chip is looked up again on each pass, since a removal may rebuild the row and
            // leave an older pointer stale.
            click(h.chip(value)->removeButton());
            QCOMPARE(h.fixture.settingsChanges, before + 1);
            QCoreApplication::processEvents(); // removed chips go later
        }
        QVERIFY(h.alerts().thresholds.isEmpty());
        QCOMPARE(h.chips(), QList<double>{});
        QVERIFY(!child<QLabel>(h.pane.get(), "noThresholdsLabel")->isHidden());
        QVERIFY(!h.button("defaultThresholdsButton")->isHidden());
        WidgetLook::saveGrab(h.pane.get(), QStringLiteral("notifications-empty"));

        click(h.button("defaultThresholdsButton"));
        // Three removals plus one restore make 4, so putting back all three thresholds counts as a
        // single change.
        QCOMPARE(h.fixture.settingsChanges, 4);
        QCOMPARE(h.alerts().thresholds, (QList<double>{75, 90, 95}));
        QCOMPARE(h.chips(), (QList<double>{75, 90, 95}));
        QVERIFY(h.button("defaultThresholdsButton")->isHidden());
    }

    // The reports column counts settings changes, not thresholds added. A number that is dropped
    // or already present still reports once and clears the field, while text that isn't a number
    // reports nothing and stays for correction.
    void addingThresholds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("addEnabled");
        QTest::addColumn<bool>("viaReturn");
        QTest::addColumn<QList<double>>("thresholds");
        QTest::addColumn<int>("reports");
        QTest::addColumn<QString>("fieldAfter");
        const QList<double> defaults{75, 90, 95};
        QTest::newRow("80 by Add") << "80" << true << false << QList<double>{75, 80, 90, 95} << 1 << "";
        QTest::newRow("80 by Return") << "80" << true << true << QList<double>{75, 80, 90, 95} << 1 << "";
        // The Add button goes by the raw text, so surrounding whitespace turns it off, yet Return
        // accepts the same entry. These rows therefore have to submit by key.
        QTest::newRow("leading space: Add off, Return adds")
            << " 80" << false << true << QList<double>{75, 80, 90, 95} << 1 << "";
        QTest::newRow("trailing tab: Return adds") << "80\t" << false << true << QList<double>{75, 80, 90, 95} << 1
                                                   << "";
        QTest::newRow("percent sign refused") << "80%" << false << true << defaults << 0 << "80%";
        QTest::newRow("decimal comma refused") << "50,5" << false << true << defaults << 0 << "50,5";
        QTest::newRow("zero dropped") << "0" << true << false << defaults << 1 << "";
        QTest::newRow("101 dropped") << "101" << true << false << defaults << 1 << "";
        QTest::newRow("nan dropped") << "nan" << true << false << defaults << 1 << "";
        QTest::newRow("inf dropped") << "inf" << true << false << defaults << 1 << "";
        // Values are rounded to whole percents: 99.5 becomes 100 and 1.4 becomes 1.
        QTest::newRow("99.5 adds 100") << "99.5" << true << false << QList<double>{75, 90, 95, 100} << 1 << "";
        QTest::newRow("1.4 adds 1") << "1.4" << true << false << QList<double>{1, 75, 90, 95} << 1 << "";
        QTest::newRow("1e2 adds 100") << "1e2" << true << false << QList<double>{75, 90, 95, 100} << 1 << "";
        // Rounding first would turn 0.9 into 1 and add it, so this row pins the lower limit to the
        // value as typed.
        QTest::newRow("0.9 adds nothing") << "0.9" << true << false << defaults << 1 << "";
        QTest::newRow("already present") << "90" << true << false << defaults << 1 << "";
        // Hexadecimal 1.4 is 1.25, and p6 multiplies it by 64, which gives 80.
        QTest::newRow("hex float") << "0x1.4p6" << true << false << QList<double>{75, 80, 90, 95} << 1 << "";
    }

    void addingThresholds()
    {
        QFETCH(QString, text);
        QFETCH(bool, addEnabled);
        QFETCH(bool, viaReturn);
        QFETCH(QList<double>, thresholds);
        QFETCH(int, reports);
        QFETCH(QString, fieldAfter);

        Harness h;
        h.pane->show();
        h.type(text);
        QCOMPARE(h.button("addThresholdButton")->isEnabled(), addEnabled);
        if (viaReturn)
            h.pressReturn();
        else
            click(h.button("addThresholdButton"));
        // The model and the field are checked straight after the submission, but the chips only
        // once pending events have run.
        QCOMPARE(h.fixture.settingsChanges, reports);
        QCOMPARE(h.alerts().thresholds, thresholds);
        QCOMPARE(child<QLineEdit>(h.pane.get(), "newThresholdField")->text(), fieldAfter);
        QCoreApplication::processEvents();
        QCOMPARE(h.chips(), thresholds);
        // An emptied field must turn Add off again, even after an entry that was dropped.
        if (fieldAfter.isEmpty())
            QVERIFY(!h.button("addThresholdButton")->isEnabled());
    }

    void typedTextSurvivesARedraw()
    {
        Harness h;
        h.pane->show();
        h.type(QStringLiteral("4"));
        // Another part of the application changes the settings.
        h.fixture.model->update([](UsageEngine::AppSettings &s) { s.alerts.notifiesReset = true; });
        QCOMPARE(child<QLineEdit>(h.pane.get(), "newThresholdField")->text(), QStringLiteral("4"));
        // Shows that the pane really took in the outside change, without which the surviving text
        // would prove nothing.
        QVERIFY(child<QCheckBox>(h.pane.get(), "notifiesResetToggle")->isChecked());
    }

    // Switching alerts off disables the chips' remove buttons, the field and Add, while the
    // notices, the sound controls and the test button stay usable.
    void alertsOffDisablesOnlyTheThresholdEditor()
    {
        Harness h;
        h.pane->show();
        click(child<QCheckBox>(h.pane.get(), "alertsEnabledToggle"));
        QCOMPARE(h.fixture.settingsChanges, 1);
        QVERIFY(!h.alerts().isEnabled);
        QVERIFY(!h.chip(75)->removeButton()->isEnabled());
        QVERIFY(!child<QLineEdit>(h.pane.get(), "newThresholdField")->isEnabled());
        QVERIFY(!h.button("addThresholdButton")->isEnabled());
        QVERIFY(child<QCheckBox>(h.pane.get(), "notifiesReauthToggle")->isEnabled());
        QVERIFY(child<QCheckBox>(h.pane.get(), "notifiesResetToggle")->isEnabled());
        QVERIFY(child<QComboBox>(h.pane.get(), "soundPicker")->isEnabled());
        QVERIFY(h.button("playSoundButton")->isEnabled());
        QVERIFY(h.button("testNotificationButton")->isEnabled());

        // The test notification goes out with alerts off.
        click(h.button("testNotificationButton"));
        QCOMPARE(h.testNotifications, 1);
        WidgetLook::saveGrab(h.pane.get(), QStringLiteral("notifications-alerts-off"));
    }

    void noticeToggles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("reauth") << "notifiesReauthToggle";
        QTest::newRow("reset") << "notifiesResetToggle";
    }

    void noticeToggles()
    {
        QFETCH(QString, name);
        Harness h;
        h.pane->show();
        // A copy, not a reference, so the values from before the click remain for comparison.
        // Checking for the opposite value keeps the test independent of the defaults.
        const UsageEngine::AlertSettings before = h.alerts();
        click(child<QCheckBox>(h.pane.get(), name));
        QCOMPARE(h.fixture.settingsChanges, 1);
        if (name == QLatin1String("notifiesReauthToggle"))
            QCOMPARE(h.alerts().notifiesReauth, !before.notifiesReauth);
        else
            QCOMPARE(h.alerts().notifiesReset, !before.notifiesReset);
    }

    // The divider counts as an item and takes index 2, so the theme's names start at 3 and the
    // total is 2 + 1 + 2 = 5.
    void soundPicker()
    {
        Harness h;
        h.pane->show();
        auto *picker = child<QComboBox>(h.pane.get(), "soundPicker");
        // None, Notification default, a divider, then the theme's names.
        QCOMPARE(picker->count(), 5);
        QCOMPARE(picker->itemText(0), QStringLiteral("None"));
        QCOMPARE(picker->itemText(1), QStringLiteral("Notification default"));
        QCOMPARE(picker->itemText(3), QStringLiteral("bell"));
        QCOMPARE(picker->currentData().toString(), QStringLiteral("default"));

        picker->setCurrentIndex(0);
        // Changing the index from code doesn't emit activated, which Qt reserves for a user's
        // choice, so the test emits it.
        Q_EMIT picker->activated(0);
        QCOMPARE(h.fixture.settingsChanges, 1);
        // None is stored as an empty optional rather than as a name, which leaves nothing to play.
        QCOMPARE(h.alerts().sound, std::nullopt);
        QVERIFY(!h.button("playSoundButton")->isEnabled());

        Q_EMIT picker->activated(picker->findData(QStringLiteral("complete")));
        QCOMPARE(h.fixture.settingsChanges, 2);
        QCOMPARE(h.alerts().sound, std::optional<QString>(QStringLiteral("complete")));
        click(h.button("playSoundButton"));
        QCOMPARE(h.played, QStringList{QStringLiteral("complete")});

        Q_EMIT picker->activated(1);
        click(h.button("playSoundButton"));
        QCOMPARE(h.played.last(), QStringLiteral("default"));
    }

    // A stored name missing from the theme's list leaves the picker at -1, QComboBox's index for
    // no selection. The setting is kept, and Play still uses the stored name.
    void aStoredSoundThatIsNotOfferedShowsNoChoice()
    {
        Harness h;
        h.fixture.model->updateAlerts([](UsageEngine::AlertSettings &a) { a.sound = QStringLiteral("gone"); });
        h.pane->show();
        auto *picker = child<QComboBox>(h.pane.get(), "soundPicker");
        QCOMPARE(picker->currentIndex(), -1);
        click(h.button("playSoundButton"));
        QCOMPARE(h.played, QStringList{QStringLiteral("gone")});
    }

    void withoutSoundsOnlyTheTwoChoices()
    {
        // The empty list is passed explicitly because leaving the argument out would bring in the
        // two default sounds.
        Harness h{QStringList{}};
        QCOMPARE(child<QComboBox>(h.pane.get(), "soundPicker")->count(), 3); // with the divider
    }

    void permissionWarningFollowsTheCheck_data()
    {
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("warning");
        QTest::newRow("unknown") << int(AppUI::Notifier::Permission::unknown) << false;
        QTest::newRow("allowed") << int(AppUI::Notifier::Permission::allowed) << false;
        QTest::newRow("denied") << int(AppUI::Notifier::Permission::denied) << true;
    }

    void permissionWarningFollowsTheCheck()
    {
        QFETCH(int, permission);
        QFETCH(bool, warning);
        Harness h;
        int asked = 0;
        const auto answer = AppUI::Notifier::Permission(permission);
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so the
        // copy held by the model must stay in place until the task finishes.
        h.fixture.model->onRefreshPermission = [&asked, answer]() -> QCoro::Task<AppUI::Notifier::Permission> {
            ++asked;
            co_return answer;
        };
        QWidget *section = child(h.pane.get(), "permissionWarning");
        QVERIFY(section->isHidden());
        h.pane->show();
        // The section starts hidden, so the rows without a warning would match before any check
        // had run. Waiting for the request first rules that out.
        QTRY_COMPARE(asked, 1);
        QTRY_COMPARE(!section->isHidden(), warning);
        if (warning) {
            QCOMPARE(child<QLabel>(h.pane.get(), "permissionWarningText")->text(),
                     QStringLiteral("Notifications are turned off for Tallybird in the system settings."));
            // The warning is the form's first section.
            QVERIFY(section->y() < child(h.pane.get(), "thresholdSection")->y());
            WidgetLook::saveGrab(h.pane.get(), QStringLiteral("notifications-denied"));
        }
        // Asked again each time the pane is shown, not while it stays.
        QTest::qWait(20);
        QCOMPARE(asked, 1);
        h.pane->hide();
        h.pane->show();
        QTRY_COMPARE(asked, 2);
    }

    // isNumber judges the form alone: words such as Infinity pass although the pane later drops
    // infinite values, and whitespace on either side fails.
    void isNumberTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("plain") << "50" << true;
        QTest::newRow("signed") << "+5" << true;
        QTest::newRow("exponent") << "1E2" << true;
        QTest::newRow("words") << "Infinity" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading space") << " 5" << false;
        QTest::newRow("trailing space") << "5 " << false;
        QTest::newRow("comma") << "5,5" << false;
        QTest::newRow("letters") << "five" << false;
    }

    void isNumberTable()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(NotificationsPane::isNumber(text), number);
    }
};

// Supplies main with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestNotificationsPane)
#include "tst_NotificationsPane.moc"
