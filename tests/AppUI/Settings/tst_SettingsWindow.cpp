/*
 * Checks the settings window from opening to closing, then the language choice and the relaunch.
 * Most window tests build a Fixture model, hand a SettingsWindowController a pane factory and an
 * ini-backed QSettings, and call show() before asking for the window, which doesn't exist earlier.
 * CountingFactory stands in for the application's panes and records what the controller causes: a
 * build when a pane appears, a commit when it is left or the window closes. The language tests
 * need no window. The relaunch tests pass in functions for starting and quitting, and one runs the
 * real shell script.
 */
#include "SettingsModelTestData.h"

#include "AppUI/Settings/AppLanguage.h"
#include "AppUI/Settings/SettingsNavigation.h"
#include "AppUI/Settings/SettingsWindow.h"
#include "AppUI/Settings/SettingsWindowController.h"

#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace SettingsModelTestData;
using AppUI::SettingsPane;
using AppUI::SettingsWindowController;
namespace Panes = AppUI::SettingsPanes;

namespace {

// Builds plain labelled pages and counts builds and commits.
struct CountingFactory {
    // Both lists are shared pointers because the factory and the commit callbacks may outlive this
    // struct: geometryFromAnEarlierRunWins() calls factory() on a temporary.
    std::shared_ptr<QList<SettingsPane>> built = std::make_shared<QList<SettingsPane>>();
    std::shared_ptr<QList<SettingsPane>> committed = std::make_shared<QList<SettingsPane>>();

    AppUI::SettingsPaneFactory factory() const
    {
        // Local copies of the pointers let the lambda capture them by value. Capturing `this`
        // instead would dangle once a temporary CountingFactory is gone.
        auto built = this->built;
        auto committed = this->committed;
        return [built, committed](SettingsPane pane, AppUI::SettingsModel *) {
            built->append(pane);
            auto *page = new QLabel(Panes::rawValue(pane));
            page->setObjectName(QStringLiteral("testPane"));
            // The second member is the commit callback. It carries its own pane, so the committed
            // list shows which page was left and in what order.
            return AppUI::SettingsPaneView{page, [committed, pane] { committed->append(pane); }};
        };
    }
};

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Tests with different names get separate ini files and can't see each other's geometry or
    // language. A test that needs two controllers on one store must keep the returned pointer and
    // pass it twice.
    std::shared_ptr<QSettings> defaults(const QString &name)
    {
        return std::make_shared<QSettings>(m_dir.filePath(name + ".ini"), QSettings::IniFormat);
    }

private Q_SLOTS:
    void panesFromRawValues_data()
    {
        QTest::addColumn<QString>("raw");
        // The optional result is compared as an int, with -1 for "no such pane", so that found and
        // not-found rows share one column.
        QTest::addColumn<int>("pane");
        QTest::newRow("menuBar") << "menuBar" << int(SettingsPane::menuBar);
        // Raw values match exactly: neither another letter case nor the displayed title is
        // accepted.
        QTest::newRow("lower case") << "menubar" << -1;
        QTest::newRow("title") << "Menu Bar" << -1;
        QTest::newRow("claudeCode") << "claudeCode" << int(SettingsPane::claudeCode);
        QTest::newRow("empty") << "" << -1;
    }
    void panesFromRawValues()
    {
        QFETCH(QString, raw);
        QFETCH(int, pane);
        const auto parsed = Panes::fromRawValue(raw);
        QCOMPARE(parsed ? int(*parsed) : -1, pane);
    }

    void paneList()
    {
        const auto panes = Panes::allCases();
        QCOMPARE(panes.size(), 8);
        QStringList titles;
        QStringList symbols;
        for (SettingsPane pane : panes) {
            titles.append(Panes::title(pane));
            symbols.append(Panes::symbol(pane));
            // Raw values must survive the round trip for each pane, since a pane whose raw value
            // doesn't parse back couldn't be named by it.
            QCOMPARE(Panes::fromRawValue(Panes::rawValue(pane)), std::optional(pane));
        }
        QCOMPARE(titles, (QStringList{"General", "Accounts", "Menu Bar", "Notifications", "History", "Claude Code",
                                      "Shortcuts", "About"}));
        QCOMPARE(symbols, (QStringList{"gearshape", "person.2", "menubar.rectangle", "bell.badge", "chart.xyaxis.line",
                                       "terminal", "keyboard", "info.circle"}));
    }

    void firstShowOpensOnGeneral()
    {
        Fixture f;
        CountingFactory panes;
        SettingsWindowController controller(f.model.get(), panes.factory(), defaults("first"));
        // The controller creates its window on the first show(), not in its constructor.
        QVERIFY(!controller.window());
        controller.show();
        auto *window = controller.window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Tallybird Settings"));
        QCOMPARE(window->size(), QSize(760, 560));
        QCOMPARE(window->minimumSize(), QSize(680, 480));
        auto *sidebar = window->findChild<QListWidget *>("settingsSidebar");
        QVERIFY(sidebar);
        QCOMPARE(sidebar->count(), 8);
        QCOMPARE(sidebar->minimumWidth(), 160);
        QCOMPARE(sidebar->maximumWidth(), 200);
        QCOMPARE(sidebar->currentRow(), 0);
        // The role after Qt::UserRole holds the symbol's name. Row 2 is the third pane, menuBar.
        QCOMPARE(sidebar->item(2)->data(Qt::UserRole + 1).toString(), QStringLiteral("menubar.rectangle"));
        QCOMPARE(window->findChild<QLabel *>("settingsPaneTitle")->text(), QStringLiteral("General"));
        // Only the pane on screen is built; the other seven wait until they are chosen.
        QCOMPARE(*panes.built, QList<SettingsPane>{SettingsPane::general});
    }

    void showWithAPaneSwitchesAndBuildsItAnew()
    {
        Fixture f;
        CountingFactory panes;
        SettingsWindowController controller(f.model.get(), panes.factory(), defaults("switch"));
        controller.show(SettingsPane::accounts);
        auto *window = controller.window();
        // A QPointer turns null when its widget is destroyed, so it can tell later whether the old
        // page is really gone.
        QPointer<QWidget> accountsPage = window->currentPaneWidget();
        controller.show(SettingsPane::history);
        QCOMPARE(controller.navigation()->pane(), SettingsPane::history);
        QCOMPARE(window->findChild<QListWidget *>("settingsSidebar")->currentRow(), 4);
        QCOMPARE(window->findChild<QLabel *>("settingsPaneTitle")->text(), QStringLiteral("History"));
        QCOMPARE(*panes.committed, QList<SettingsPane>{SettingsPane::accounts});
        // Retries while events run, so the old page may be deleted later instead of inside show().
        QTRY_VERIFY(!accountsPage);
        controller.show(SettingsPane::accounts);
        // Returning to accounts builds it a second time: pages are not cached, which is why edits
        // have to be committed on leaving.
        QCOMPARE(*panes.built, (QList<SettingsPane>{SettingsPane::accounts, SettingsPane::history, SettingsPane::accounts}));
    }

    void sidebarClicksChooseThePane()
    {
        Fixture f;
        CountingFactory panes;
        SettingsWindowController controller(f.model.get(), panes.factory(), defaults("click"));
        controller.show();
        auto *sidebar = controller.window()->findChild<QListWidget *>("settingsSidebar");
        // Rows count from 0, so row 5 is the sixth pane, claudeCode.
        sidebar->setCurrentRow(5);
        QCOMPARE(controller.navigation()->pane(), SettingsPane::claudeCode);
        QCOMPARE(controller.window()->currentPaneWidget()->property("settingsPane").toString(), QStringLiteral("claudeCode"));
        // An empty selection keeps the pane.
        sidebar->clearSelection();
        QCOMPARE(controller.navigation()->pane(), SettingsPane::claudeCode);
        // The navigation alone isn't enough: the sidebar must also select the row again, or no row
        // would be marked for the pane shown.
        QVERIFY(sidebar->item(5)->isSelected());
    }

    void closingHidesAndTheSameWindowComesBack()
    {
        Fixture f;
        CountingFactory panes;
        auto settings = defaults("close");
        SettingsWindowController controller(f.model.get(), panes.factory(), settings);
        controller.show(SettingsPane::shortcuts);
        auto *window = controller.window();
        window->move(40, 50);
        window->close();
        QVERIFY(!window->isVisible());
        // Closing already writes the geometry; the controller is still alive here, so this doesn't
        // depend on its destructor.
        QVERIFY(settings->contains(SettingsWindowController::geometryKey()));
        QCOMPARE(*panes.committed, QList<SettingsPane>{SettingsPane::shortcuts});
        controller.show();
        // The same pointer comes back, so closing must hide the window and not delete it.
        QCOMPARE(controller.window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(controller.navigation()->pane(), SettingsPane::shortcuts);
    }

    void showingTheSamePaneSignalsNothingButReadsTheLoginItem()
    {
        Fixture f;
        CountingFactory panes;
        SettingsWindowController controller(f.model.get(), panes.factory(), defaults("same"));
        controller.show(SettingsPane::general);
        // The spy starts after the first show(), so it counts only what the second one emits.
        QSignalSpy changed(controller.navigation(), &AppUI::SettingsNavigation::paneChanged);
        f.loginItem->currentStatus = Platform::LoginItem::Status::enabled;
        // The model still holds the old status. It becomes true below only because show() reads
        // the login item again, even though the pane stays the same.
        QVERIFY(!f.model->launchAtLogin());
        controller.show(SettingsPane::general);
        QCOMPARE(changed.count(), 0);
        QVERIFY(f.model->launchAtLogin());
        QCOMPARE(panes.built->size(), 1);
    }

    void geometryFromAnEarlierRunWins()
    {
        Fixture f;
        auto settings = defaults("geometry");
        {
            // The inner scope destroys the first controller before the second exists, as between
            // two runs, leaving only the settings object in common.
            SettingsWindowController first(f.model.get(), CountingFactory().factory(), settings);
            first.show();
            // 900 by 700 differs from the default 760 by 560, so finding it again proves that the
            // stored geometry was used.
            first.window()->resize(900, 700);
            first.window()->close();
        }
        SettingsWindowController second(f.model.get(), CountingFactory().factory(), settings);
        second.show();
        QCOMPARE(second.window()->size(), QSize(900, 700));
    }

    void panesWithoutAViewGetAPlainPage()
    {
        Fixture f;
        // This factory returns a view without a widget, and the controller must fill the gap with
        // a page of its own.
        SettingsWindowController controller(
            f.model.get(), [](SettingsPane, AppUI::SettingsModel *) { return AppUI::SettingsPaneView{}; },
            defaults("placeholder"));
        controller.show(SettingsPane::about);
        QCOMPARE(controller.window()->currentPaneWidget()->objectName(), QStringLiteral("placeholderPane"));
    }

    void theApplicationsPanes_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<QString>("className");
        QTest::newRow("general") << int(SettingsPane::general) << "AppUI::GeneralPane";
        QTest::newRow("accounts") << int(SettingsPane::accounts) << "AppUI::AccountsPane";
        QTest::newRow("menuBar") << int(SettingsPane::menuBar) << "AppUI::MenuBarPane";
        QTest::newRow("notifications") << int(SettingsPane::notifications) << "AppUI::NotificationsPane";
        QTest::newRow("history") << int(SettingsPane::history) << "AppUI::HistoryPane";
        QTest::newRow("claudeCode") << int(SettingsPane::claudeCode) << "AppUI::ClaudeCodePane";
        QTest::newRow("shortcuts") << int(SettingsPane::shortcuts) << "AppUI::ShortcutsPane";
        QTest::newRow("about") << int(SettingsPane::about) << "AppUI::AboutPane";
    }
    void theApplicationsPanes()
    {
        QFETCH(int, pane);
        QFETCH(QString, className);
        Fixture f({account("a", UsageCore::ProviderID::claude, "A")});
        // An empty factory makes the controller use the application's real panes, which the class
        // names then confirm.
        SettingsWindowController controller(f.model.get(), {}, defaults("real"));
        controller.show(SettingsPane(pane));
        QWidget *widget = controller.window()->currentPaneWidget();
        QVERIFY(widget);
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
        controller.show(SettingsPane::general); // the pane goes after saving its edits
        QVERIFY(controller.window()->currentPaneWidget());
    }

    // ---- Application language ----

    void availableLanguages()
    {
        AppUI::AppLanguage language(defaults("lang1"), QStringList{"fr", "de", "en", "zz"});
        // English comes first although it was passed third, and a code without a known name is
        // kept, not dropped.
        QCOMPARE(language.available(), (QStringList{"en", "de", "fr", "zz"}));
        QCOMPARE(AppUI::AppLanguage::name("en"), QStringLiteral("English"));
        QCOMPARE(AppUI::AppLanguage::name("de"), QStringLiteral("Deutsch"));
        QCOMPARE(AppUI::AppLanguage::name("fr"), QStringLiteral("Français"));
        QCOMPARE(AppUI::AppLanguage::name("zz"), QStringLiteral("zz"));
    }

    void chosenLanguage()
    {
        auto settings = defaults("lang2");
        AppUI::AppLanguage language(settings, QStringList{});
        QVERIFY(!language.chosen());
        language.setChosen(QStringLiteral("fr"));
        QCOMPARE(language.chosen(), std::optional<QString>("fr"));
        QCOMPARE(settings->value("language").toString(), QStringLiteral("fr"));
        language.setChosen(std::nullopt);
        QVERIFY(!language.chosen());
        settings->setValue("language", QString());
        QVERIFY(!language.chosen());
        // QVariant would turn a list of one string into that string, so "de" could slip through
        // toString(). The list must still count as no choice.
        settings->setValue("language", QStringList{"de"});
        QVERIFY(!language.chosen());
        QCOMPARE(language.current(), QStringLiteral("en"));
    }

    void relaunch()
    {
        QStringList started;
        int quits = 0;
        // The starter reports failure, so relaunch() must return false and must not quit:
        // otherwise the application would be gone with nothing to replace it.
        auto refuse = [&](const QString &program, const QStringList &arguments) {
            started = QStringList{program} + arguments;
            return false;
        };
        QTest::ignoreMessage(QtWarningMsg, "Relaunch failed: the shell didn't start");
        QVERIFY(!AppUI::AppLanguage::relaunch(refuse, [&] { ++quits; }));
        QCOMPARE(quits, 0);
        auto accept = [&](const QString &program, const QStringList &arguments) {
            started = QStringList{program} + arguments;
            return true;
        };
        QVERIFY(AppUI::AppLanguage::relaunch(accept, [&] { ++quits; }));
        QCOMPARE(quits, 1);
        QCOMPARE(started.size(), 4);
        QCOMPARE(started[0], QStringLiteral("/bin/sh"));
        QCOMPARE(started[1], QStringLiteral("-c"));
        // The script checks every 0.2 seconds whether this process still exists, and only then
        // replaces itself with the program. The new instance therefore never overlaps the old one.
        QCOMPARE(started[2], QStringLiteral("while /bin/kill -0 %1 2>/dev/null; do /bin/sleep 0.2; done; exec \"$0\"")
                                 .arg(QCoreApplication::applicationPid()));
        // With `sh -c`, the first argument after the script becomes $0, so the path needs no
        // quoting inside the script text.
        QCOMPARE(started[3], QCoreApplication::applicationFilePath());
    }

    void relaunchScriptTakesThePathAsAnArgument()
    {
        // The script runs the path it is given as $0, whatever characters it holds.
        QTemporaryDir dir;
        // An apostrophe, spaces, double quotes and a dollar sign would each break a path pasted
        // into the script unquoted.
        const QString program = dir.filePath("it's a \"program\" $x");
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho ran > \"$(dirname \"$0\")/marker\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess shell;
        // The process id is far above those the system hands out, so the waiting loop ends at once
        // and the program runs straight away.
        shell.start("/bin/sh", {"-c", AppUI::AppLanguage::relaunchScript(999999999), program});
        QVERIFY(shell.waitForFinished(10000));
        QVERIFY(QFile::exists(dir.filePath("marker")));
    }
};

QTEST_MAIN(TestSettingsWindow)
#include "tst_SettingsWindow.moc"
